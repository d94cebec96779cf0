import QtQuick
import QtTest
import Tessel
import Tessel.Core
import TesselTest

// Start-up routing and the first-run chain in the real shell, against a real store.
TestCase {
    id: testCase
    name: "SplashAndFirstRun"
    width: 1920
    height: 1080
    visible: true
    when: windowShown

    property int authEmissions: 0

    Connections {
        target: AppRoot.authBloc
        function onStateEmitted() { testCase.authEmissions += 1 }
    }

    AppShell {
        id: shell
        width: 1920
        height: 1080
    }

    function stack() { return findChild(shell, "stack") }
    function current() { return stack().currentItem }
    function waitFor(route, timeout) {
        tryCompare(Router, "currentRoute", route, timeout || 5000)
        tryVerify(function() { return current() && current().routeName === route && !stack().busy }, 5000)
    }
    function restart() {
        authEmissions = 0
        Router.clearAndPushNamed("/")
    }

    function init() {
        shell.width = 1920
        shell.height = 1080
        TestSupport.resetStore()
        MessageBars.hide()
    }

    function test_emptyStoreGoesStraightToDisclaimer() {
        restart()
        // At once, not after the 2-second wait.
        tryCompare(Router, "currentRoute", "/disclaimer", 1500)
        compare(authEmissions, 0)
        compare(Router.depth, 1)
    }

    function test_firstRunStepsPending_data() {
        return [
            { tag: "disclaimer accepted, no device type", accepted: true, device: undefined, route: "/device-selection" },
            { tag: "accepted stored as text counts as not accepted", accepted: "true", device: "tv", route: "/disclaimer" },
            { tag: "accepted false", accepted: false, device: "tv", route: "/disclaimer" },
        ]
    }

    function test_firstRunStepsPending(data) {
        TestSupport.storeWrite("", "disclaimer_accepted", data.accepted)
        if (data.device !== undefined)
            TestSupport.storeWrite("", "device_type", data.device)
        restart()
        tryCompare(Router, "currentRoute", data.route, 1500)
        compare(authEmissions, 0)
    }

    function test_savedStateLeadsOnAfterTwoSeconds_data() {
        return [
            { tag: "current account", accounts: [["demo", "demo"]], dropCurrent: false, route: "/home" },
            { tag: "profiles only", accounts: [["demo", "demo"], ["ann", "pw"]], dropCurrent: true, route: "/profiles" },
            { tag: "nothing saved", accounts: [], dropCurrent: false, route: "/intro" },
        ]
    }

    function test_savedStateLeadsOnAfterTwoSeconds(data) {
        TestSupport.storeWrite("", "disclaimer_accepted", true)
        TestSupport.storeWrite("", "device_type", "mobile")
        for (const account of data.accounts)
            verify(TestSupport.loginDemo(account[0], account[1]))
        if (data.dropCurrent)
            TestSupport.storeRemove("", "user")
        const started = Date.now()
        restart()
        waitFor(data.route, 8000)
        verify(Date.now() - started >= 2000, "left after " + (Date.now() - started) + " ms")
        compare(authEmissions >= 1, true)
        // The splash replaced itself: Back cannot return to it.
        compare(Router.stack, [data.route])
        keyClick(Qt.Key_Escape)
        compare(Router.stack, [data.route])
    }

    // The picture: the logo 20 % of the width wide, centred, the title below it, and the
    // progress indicator's slot below the title (the dots sit exactly there).
    function test_splashPicture_data() {
        return [
            { tag: "1920x1080", w: 1920, h: 1080 },
            { tag: "800x600", w: 800, h: 600 },
        ]
    }

    function test_splashPicture(data) {
        shell.width = data.w
        shell.height = data.h
        TestSupport.storeWrite("", "disclaimer_accepted", true)
        TestSupport.storeWrite("", "device_type", "tv")
        restart()
        // Nothing saved: the splash stays 2 seconds before "/intro".
        tryVerify(function() { return current() && current().objectName === "splashScreen" && !stack().busy }, 1500)
        const face = findChild(current(), "splashFace")
        const dots = findChild(current(), "progressIndicator")
        compare(dots.y, face.indicatorY)
        compare(dots.x + dots.width / 2, data.w / 2)

        const picture = grabImage(current())
        const isBlue = function(c) { return c.b > 0.45 && c.b > c.r + 0.25 }
        const isWhite = function(c) { return c.r > 0.8 && c.g > 0.8 && c.b > 0.8 }
        // Down the centre line: the logo's first blue row, then the title's white below the logo.
        let logoTop = -1
        for (let y = 0; y < data.h && logoTop < 0; ++y) {
            if (isBlue(picture.pixel(data.w / 2, y)))
                logoTop = y
        }
        verify(logoTop > 0, "no logo on the centre line")
        const logoMiddle = logoTop + Math.round(data.w * 0.1)
        let left = -1, right = -1
        for (let x = 0; x < data.w; ++x) {
            if (isBlue(picture.pixel(x, logoMiddle))) {
                if (left < 0)
                    left = x
                right = x
            }
        }
        // The image is 20 % of the width; its art leaves a thin transparent margin.
        const logoWidth = right - left + 1
        verify(logoWidth >= data.w * 0.18 && logoWidth <= data.w * 0.2, "logo " + logoWidth + " px wide")
        verify(Math.abs((left + right) / 2 - data.w / 2) <= 2, "logo not centred")
        let titlePixels = 0
        for (let y = logoTop + Math.ceil(data.w * 0.2); y < face.indicatorY; ++y) {
            for (let x = data.w * 0.3; x < data.w * 0.7; x += 2)
                titlePixels += isWhite(picture.pixel(x, y)) ? 1 : 0
        }
        verify(titlePixels > 20, "no title between the logo and the indicator")
        // The corners show the background, dark.
        const corner = picture.pixel(2, data.h - 3)
        verify(corner.r < 0.15 && corner.g < 0.15 && corner.b < 0.25)
    }

    function test_splashActsOnlyWhileShown() {
        TestSupport.storeWrite("", "disclaimer_accepted", true)
        TestSupport.storeWrite("", "device_type", "tv")
        verify(TestSupport.loginDemo())
        restart()
        tryVerify(function() { return authEmissions >= 1 }, 3000)
        // Something covers the splash during its wait: it must not navigate from underneath.
        Router.pushNamed("/register")
        // Proving that nothing happens takes the splash's whole wait.
        wait(2600)
        compare(Router.stack, ["/", "/register"])
    }

    function test_firstRunChain() {
        restart()
        waitFor("/disclaimer")
        const accept = findChild(current(), "acceptButton")
        // The only control has the focus at once: OK accepts without an arrow first.
        tryVerify(function() { return accept.activeFocus })
        keyClick(Qt.Key_Return)
        waitFor("/device-selection")
        compare(TestSupport.storeRead("", "disclaimer_accepted"), true)

        // OK right away confirms the suggested type (a 1920×1080 window suggests a TV).
        verify(findChild(current(), "saveButton").activeFocus)
        keyClick(Qt.Key_Return)
        waitFor("/intro")
        compare(TestSupport.storeRead("", "device_type"), "tv")
        compare(Router.stack, ["/intro"])

        // The first OK opens the playlist login; Back returns to the introduction, not further.
        verify(findChild(current(), "optionPlaylist").activeFocus)
        keyClick(Qt.Key_Select)
        waitFor("/register-m3u")
        keyClick(Qt.Key_Escape)
        waitFor("/intro")
        verify(findChild(current(), "optionPlaylist").activeFocus)
        keyClick(Qt.Key_Escape)
        compare(Router.stack, ["/intro"])
    }

    function test_deviceSuggestion_data() {
        return [
            { tag: "1920x1080", w: 1920, h: 1080, selected: "tv" },
            { tag: "1000x1200", w: 1000, h: 1200, selected: "mobile" },
            { tag: "500x900", w: 500, h: 900, selected: "mobile" },
        ]
    }

    function test_deviceSuggestion(data) {
        shell.width = data.w
        shell.height = data.h
        TestSupport.storeWrite("", "disclaimer_accepted", true)
        restart()
        waitFor("/device-selection")
        compare(current().selected, data.selected)
        // A card only changes the selection; saving stores it.
        const other = data.selected === "tv" ? "mobileCard" : "tvCard"
        mouseClick(findChild(current(), other))
        compare(Router.currentRoute, "/device-selection")
        mouseClick(findChild(current(), "saveButton"))
        waitFor("/intro")
        compare(TestSupport.storeRead("", "device_type"), data.selected === "tv" ? "mobile" : "tv")
    }

    function test_introOptionsInOrder() {
        TestSupport.storeWrite("", "disclaimer_accepted", true)
        TestSupport.storeWrite("", "device_type", "tv")
        restart()
        waitFor("/intro", 8000)
        const screen = current()
        verify(findChild(screen, "optionPlaylist").activeFocus)
        keyClick(Qt.Key_Tab)
        verify(findChild(screen, "optionXtream").activeFocus)
        keyClick(Qt.Key_Tab)
        verify(findChild(screen, "optionUsers").activeFocus)
        keyClick(Qt.Key_Return)
        waitFor("/profiles")
    }
}
