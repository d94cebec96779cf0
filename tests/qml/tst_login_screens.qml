import QtQuick
import QtTest
import Tessel
import Tessel.Core
import TesselTest

// The three login forms in the real shell against the demo panel: focus maps, validation,
// what is sent, the progress indicator and the failure bars.
TestCase {
    id: testCase
    name: "LoginScreens"
    width: 1920
    height: 1080
    visible: true
    when: windowShown

    AppShell {
        id: shell
        width: 1920
        height: 1080
    }

    function stack() { return findChild(shell, "stack") }
    function current() { return stack().currentItem }
    function item(name) { return findChild(current(), name) }
    function open(route) {
        Router.clearAndPushNamed(route)
        tryVerify(function() { return current() && current().routeName === route && !stack().busy }, 5000)
        return current()
    }
    function messageBar() { return findChild(shell, "messageBar") }
    // Editing takes over the text input after the next frame.
    function waitEditing(field) {
        verify(field.editing)
        tryVerify(function() { return findChild(field, "input").activeFocus })
    }

    function init() {
        shell.width = 1920
        shell.height = 1080
        TestSupport.resetStore()
        TestSupport.storeWrite("", "disclaimer_accepted", true)
        TestSupport.storeWrite("", "device_type", "tv")
        MessageBars.hide()
        TestSupport.panelRequests(true)
    }

    function cleanup() {
        // A login still running would land on the next test's screen.
        tryVerify(function() { return AppRoot.authBloc.status !== AuthBloc.AuthLoading }, 10000)
    }

    // Xtream form ---------------------------------------------------------------------------

    function test_xtreamFocusMap_data() {
        return [
            { tag: "back Down", from: "backButton", key: Qt.Key_Down, to: "nameField" },
            { tag: "back Right", from: "backButton", key: Qt.Key_Right, to: "nameField" },
            { tag: "name Up", from: "nameField", key: Qt.Key_Up, to: "backButton" },
            { tag: "name Down", from: "nameField", key: Qt.Key_Down, to: "userField" },
            { tag: "name Left", from: "nameField", key: Qt.Key_Left, to: "userListButton" },
            { tag: "user Up", from: "userField", key: Qt.Key_Up, to: "nameField" },
            { tag: "user Down", from: "userField", key: Qt.Key_Down, to: "passwordField" },
            { tag: "user Left", from: "userField", key: Qt.Key_Left, to: "userListButton" },
            { tag: "password Up", from: "passwordField", key: Qt.Key_Up, to: "userField" },
            { tag: "password Down", from: "passwordField", key: Qt.Key_Down, to: "serverField" },
            { tag: "password Left", from: "passwordField", key: Qt.Key_Left, to: "userListButton" },
            { tag: "password Right", from: "passwordField", key: Qt.Key_Right, to: "passwordToggle" },
            { tag: "toggle Up", from: "passwordToggle", key: Qt.Key_Up, to: "userField" },
            { tag: "toggle Down", from: "passwordToggle", key: Qt.Key_Down, to: "serverField" },
            { tag: "toggle Left", from: "passwordToggle", key: Qt.Key_Left, to: "passwordField" },
            { tag: "server Up", from: "serverField", key: Qt.Key_Up, to: "passwordField" },
            { tag: "server Down", from: "serverField", key: Qt.Key_Down, to: "loginButton" },
            { tag: "server Left", from: "serverField", key: Qt.Key_Left, to: "userListButton" },
            { tag: "login Up", from: "loginButton", key: Qt.Key_Up, to: "serverField" },
            { tag: "login Left", from: "loginButton", key: Qt.Key_Left, to: "userListButton" },
            { tag: "user list Right", from: "userListButton", key: Qt.Key_Right, to: "nameField" },
        ]
    }

    function test_xtreamFocusMap(data) {
        open("/register")
        item(data.from).forceActiveFocus()
        keyClick(data.key)
        verify(item(data.to).activeFocus, data.to + " should have the focus")
        // Moving never starts editing.
        verify(!item("nameField").editing && !item("userField").editing)
    }

    function test_xtreamWideStartsOnNameAndEditsOnOk() {
        open("/register")
        tryVerify(function() { return item("nameField").activeFocus })
        keyClick(Qt.Key_Down)
        verify(item("userField").activeFocus)
        verify(!item("userField").editing)
        keyClick(Qt.Key_Return)
        waitEditing(item("userField"))
        keyClick(Qt.Key_A)
        // The keyboard's action key (Return) submits and moves on to the password.
        keyClick(Qt.Key_Return)
        verify(!item("userField").editing)
        compare(item("userField").text, "a")
        tryVerify(function() { return item("passwordField").activeFocus })
        // The toggle is skipped by submitting: the password's next is the server.
        keyClick(Qt.Key_Return)
        waitEditing(item("passwordField"))
        keyClick(Qt.Key_Return)
        tryVerify(function() { return item("serverField").activeFocus })
    }

    function test_xtreamRequiredSendsNothing() {
        open("/register")
        item("passwordField").text = "pw"
        item("serverField").text = TestSupport.panelUrl
        mouseClick(item("loginButton"))
        compare(item("userField").errorText, "Required")
        compare(item("passwordField").errorText, "")
        compare(AppRoot.authBloc.status === AuthBloc.AuthLoading, false)
        compare(TestSupport.panelRequests(true).length, 0)
    }

    function test_xtreamTrimsAndBlankPasswordIsEmpty() {
        open("/register")
        // Blanks pass validation (it looks at the untrimmed text) and are sent trimmed: the
        // panel's "blank" account has an empty password.
        item("nameField").text = " Den TV "
        item("userField").text = "  blank "
        item("passwordField").text = "   "
        item("serverField").text = " " + TestSupport.panelUrl + " "
        item("loginButton").forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(item("passwordField").errorText, "")
        tryCompare(Router, "currentRoute", "/home", 10000)
        compare(Router.stack, ["/home"])
        compare(TestSupport.storeRead("", "user").user_info.username, "blank")
        // The name the user gave goes with the profile, trimmed, for the profiles list.
        compare(TestSupport.storeRead("", "user").display_name, "Den TV")
        AppRoot.authBloc.loadProfiles()
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthProfilesLoaded)
        compare(AppRoot.authBloc.profiles.data(AppRoot.authBloc.profiles.index(0, 0), Qt.DisplayRole), "Den TV")
    }

    function test_xtreamFailureShowsProgressThenRedBar() {
        const screen = open("/register")
        item("userField").text = "demo"
        item("passwordField").text = "wrong"
        item("serverField").text = TestSupport.panelUrl
        const spinner = findChild(current(), "progressIndicator")
        item("loginButton").forceActiveFocus()
        const started = Date.now()
        keyClick(Qt.Key_Return)
        // The button is gone at once, so it cannot be pressed twice.
        verify(!item("loginButton").visible)
        verify(spinner.visible)
        tryCompare(screen, "loading", false, 10000)
        verify(Date.now() - started >= 2000, "indicator shown for " + (Date.now() - started) + " ms")
        tryCompare(messageBar(), "visible", true)
        compare(findChild(messageBar(), "messageBarTitle").text, "Error")
        compare(findChild(messageBar(), "messageBarText").text, "Login Failed")
        const red = messageBar().color
        verify(red.r > 0.9 && red.g < 0.3 && Math.abs(red.a - 0.8) < 0.01, red.toString())
        verify(item("loginButton").visible)
        tryVerify(function() { return item("loginButton").activeFocus })
        compare(Router.currentRoute, "/register")
    }

    function test_xtreamPasswordMaskedUntilShown() {
        open("/register")
        const password = item("passwordField")
        const input = findChild(password, "input")
        password.text = "secret"
        compare(input.echoMode, TextInput.Password)
        item("passwordToggle").forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(input.echoMode, TextInput.Normal)
        keyClick(Qt.Key_Space)
        compare(input.echoMode, TextInput.Password)
    }

    function test_xtreamNarrowHasNoAutofocus() {
        shell.width = 600
        shell.height = 900
        open("/register")
        verify(!current().wide)
        verify(!item("nameField").activeFocus)
        // The USER LIST button keeps this screen underneath.
        mouseClick(item("userListButton"))
        tryCompare(Router, "currentRoute", "/profiles")
        compare(Router.stack, ["/register", "/profiles"])
    }

    // M3U form ------------------------------------------------------------------------------

    function test_m3uValidation_data() {
        return [
            { tag: "empty", url: "", message: "Required" },
            { tag: "leading blank", url: " http://example.com/list.m3u", message: "Must start with http:// or https://" },
            { tag: "other scheme", url: "ftp://example.com/list.m3u", message: "Must start with http:// or https://" },
            { tag: "http and a letter", url: "httpx://example.com/list.m3u", message: "" },
            { tag: "https", url: "https://example.com/list.m3u", message: "" },
        ]
    }

    function test_m3uValidation(data) {
        open("/register-m3u")
        item("urlField").text = data.url
        mouseClick(item("loadButton"))
        compare(item("urlField").errorText, data.message)
        // Only a valid address is sent (and then fails here: there is no such host).
        compare(AppRoot.authBloc.status === AuthBloc.AuthLoading || AppRoot.authBloc.status === AuthBloc.AuthFailed
                && data.message === "", data.message === "")
    }

    function test_m3uEmptyNameIsDefaulted() {
        open("/register-m3u")
        tryVerify(function() { return item("nameField").activeFocus })
        item("urlField").text = TestSupport.panelUrl + "/playlist.m3u  "
        mouseClick(item("loadButton"))
        tryCompare(Router, "currentRoute", "/home", 10000)
        const user = TestSupport.storeRead("", "user")
        compare(user.connection_type, "m3u")
        compare(user.user_info.username, "M3U Playlist")
    }

    function test_m3uEmptyPlaylistFails() {
        open("/register-m3u")
        item("nameField").text = "Mine"
        item("urlField").text = TestSupport.panelUrl + "/empty.m3u"
        item("loadButton").forceActiveFocus()
        keyClick(Qt.Key_Select)
        tryCompare(messageBar(), "visible", true, 10000)
        compare(findChild(messageBar(), "messageBarTitle").text, "Error")
        compare(findChild(messageBar(), "messageBarText").text, "Invalid M3U URL or playlist is empty")
        compare(Router.currentRoute, "/register-m3u")
    }

    function test_m3uFocusMap() {
        open("/register-m3u")
        const steps = [["backButton", Qt.Key_Down, "nameField"], ["backButton", Qt.Key_Right, "nameField"],
                       ["nameField", Qt.Key_Up, "backButton"], ["nameField", Qt.Key_Down, "urlField"],
                       ["urlField", Qt.Key_Up, "nameField"], ["urlField", Qt.Key_Down, "loadButton"],
                       ["loadButton", Qt.Key_Up, "urlField"]]
        for (const [from, key, to] of steps) {
            item(from).forceActiveFocus()
            keyClick(key)
            verify(item(to).activeFocus, from + " -> " + to)
        }
    }

    // Remote-friendly form -------------------------------------------------------------------

    function test_tvEmptyFieldDoesNothing() {
        open("/register-tv")
        item("userField").text = "demo"
        item("serverField").text = TestSupport.panelUrl
        item("loginButton").forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(AppRoot.authBloc.status === AuthBloc.AuthLoading, false)
        compare(MessageBars.shown, false)
        compare(TestSupport.panelRequests(true).length, 0)
    }

    function test_tvRefusedLogin() {
        open("/register-tv")
        item("userField").text = "demo"
        item("passwordField").text = "nope"
        item("serverField").text = TestSupport.panelUrl
        verify(findChild(item("passwordField"), "input").echoMode === TextInput.Password)
        mouseClick(item("loginButton"))
        tryCompare(messageBar(), "visible", true, 10000)
        compare(findChild(messageBar(), "messageBarTitle").text, "Login Failed")
        compare(findChild(messageBar(), "messageBarText").text, "Login Failed")
    }

    function test_tvWideHasNoBackButtonButBackLeaves() {
        Router.clearAndPushNamed("/intro")
        Router.pushNamed("/register-tv")
        tryVerify(function() { return current() && current().routeName === "/register-tv" && !stack().busy })
        verify(!item("backButton").visible)
        item("userField").forceActiveFocus()
        keyClick(Qt.Key_Left)
        verify(item("userListButton").activeFocus)
        keyClick(Qt.Key_Right)
        verify(item("userField").activeFocus)
        keyClick(Qt.Key_Back)
        tryCompare(Router, "currentRoute", "/intro")
    }

    function test_tvLoginSucceeds() {
        open("/register-tv")
        item("userField").text = "ann"
        item("passwordField").text = "pw "
        item("serverField").text = TestSupport.panelUrl
        mouseClick(item("loginButton"))
        tryCompare(Router, "currentRoute", "/home", 10000)
    }

    // A provider that never answers: CANCEL (focused, so OK presses it) or Back gives the login
    // up, and nothing is stored when the provider would have said yes.
    function test_silentProviderCanBeLeft_data() {
        return [
            { tag: "xtream, cancel", route: "/register", button: "loginButton", leave: false },
            { tag: "xtream, back", route: "/register", button: "loginButton", leave: true },
            { tag: "remote form, cancel", route: "/register-tv", button: "loginButton", leave: false },
            { tag: "playlist, back", route: "/register-m3u", button: "loadButton", leave: true },
        ]
    }

    function test_silentProviderCanBeLeft(data) {
        Router.clearAndPushNamed("/intro")
        Router.pushNamed(data.route)
        tryVerify(function() { return current() && current().routeName === data.route && !stack().busy })
        const screen = current()
        if (data.route === "/register-m3u") {
            item("urlField").text = TestSupport.panelUrl + "/playlist.m3u"
        } else {
            item("userField").text = "demo"
            item("passwordField").text = "demo"
            item("serverField").text = TestSupport.panelUrl
        }
        TestSupport.setPanelFault("stalled-reply")
        item(data.button).forceActiveFocus()
        keyClick(Qt.Key_Return)
        const cancelButton = findChild(screen, "cancelLoginButton")
        tryVerify(function() { return cancelButton.visible && cancelButton.activeFocus })
        if (data.leave) {
            keyClick(Qt.Key_Escape)
            tryCompare(Router, "currentRoute", "/intro")
        } else {
            keyClick(Qt.Key_Return)
            tryVerify(function() { return item(data.button).visible && item(data.button).activeFocus }, 5000)
            compare(Router.currentRoute, data.route)
        }
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthInitial, 5000)
        TestSupport.clearPanelFaults()
        verify(!messageBar().visible)
        compare(TestSupport.storeRead("", "user"), undefined)
    }

    // Sizes ------------------------------------------------------------------------------------

    // Each first-run and login screen takes its type and blocks from the scaled text size: from
    // 1280×720 to 1920×1080 they grow, with body text readable from a sofa, and back again.
    function test_textAndBlocksFollowTheWindow_data() {
        return [
            { tag: "disclaimer", route: "/disclaimer", text: ["disclaimerText"], block: "disclaimerCard" },
            { tag: "device", route: "/device-selection", text: ["deviceText"], block: "deviceColumn" },
            { tag: "intro", route: "/intro", text: ["optionXtream", "optionLabel"], block: "introCard" },
            { tag: "xtream", route: "/register", text: ["userField", "input"], block: "loginForm" },
            { tag: "m3u", route: "/register-m3u", text: ["urlField", "input"], block: "loginForm" },
            { tag: "remote", route: "/register-tv", text: ["userField", "input"], block: "loginForm" },
        ]
    }

    function test_textAndBlocksFollowTheWindow(data) {
        shell.width = 1280
        shell.height = 720
        open(data.route)
        let text = current()
        for (const name of data.text)
            text = findChild(text, name)
        const block = item(data.block)
        verify(text && block)
        tryVerify(function() { return block.width > 0 })
        const small = { font: text.font.pixelSize, block: block.width }

        shell.width = 1920
        shell.height = 1080
        // Layouts place their items a frame later.
        tryVerify(function() { return text.font.pixelSize >= Math.max(22, small.font * 1.3) }, 2000,
                  "text " + text.font.pixelSize + " from " + small.font)
        tryVerify(function() { return block.width >= small.block * 1.3 }, 2000, "block " + block.width)

        shell.width = 1280
        shell.height = 720
        tryCompare(text.font, "pixelSize", small.font)
        tryCompare(block, "width", small.block)
    }
}
