import QtQuick
import QtTest
import Tessel
import Tessel.Core
import TesselTest

// The update check against the demo panel's version document, driven by remote keys: the
// home screen's quiet check and its update dialog, the download dialog with its failure and
// Close, a mandatory update, closing a running download, and the messages of a check the
// user asked for.
TestCase {
    id: testCase
    name: "UpdateChecker"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    // A check the user asked for, as the settings screen places one.
    UpdateChecker {
        id: askedChecker
    }

    SignalSpy {
        id: finished
        signalName: "checkFinished"
    }

    function stack() { return findChild(shell, "stack") }
    function current() { return stack().currentItem }
    function updateDialog() { return findChild(current(), "updateDialog") }
    function downloadDialog() { return findChild(current(), "downloadProgressDialog") }
    function focused() { return testCase.Window.window.activeFocusItem }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginDemo())
        AppRoot.authBloc.getUser()
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthSuccess, 10000)
        TestSupport.storeWrite("settings", "first_login_shown_" + ParentalControl.currentAccountId(), true)
    }

    function init() {
        TestSupport.clearPanelFaults()
        TestSupport.setPanelUpdateVersion("")
        MessageBars.hide()
    }

    function cleanup() {
        Router.clearAndPushNamed("/intro")
        tryVerify(function() { return stack().depth === 1 && !stack().busy })
        TestSupport.clearPanelFaults()
        tryVerify(function() { return TestSupport.panelTransfers() === 0 })
    }

    // Goes home and waits until its update check has its answer.
    function arriveHome() {
        Router.clearAndPushNamed("/home")
        tryVerify(function() { return current().routeName === "/home" && !stack().busy })
        finished.clear()
        finished.target = findChild(current(), "updateService")
        tryCompare(finished, "count", 1, 15000)
        return current()
    }

    function test_homeIsQuiet_data() {
        return [
            { tag: "up to date", fault: "", version: "" },
            { tag: "status 500", fault: "update-500", version: "99.0.0" },
            { tag: "not JSON", fault: "update-html", version: "99.0.0" },
        ]
    }

    function test_homeIsQuiet(data) {
        if (data.fault)
            TestSupport.setPanelFault(data.fault)
        TestSupport.setPanelUpdateVersion(data.version)
        arriveHome()
        verify(!updateDialog().opened)
        verify(!MessageBars.shown)
        verify(findChild(current(), "liveTvTile").activeFocus)
    }

    function test_homeAnnouncesNewerVersion() {
        TestSupport.setPanelUpdateVersion("99.0.0")
        arriveHome()
        const dialog = updateDialog()
        tryCompare(dialog, "opened", true)
        compare(findChild(dialog, "updateTitle").text, "Update Available")
        compare(findChild(dialog, "updateVersionText").text, "Version 99.0.0 is now available.")
        compare(findChild(dialog, "updateNotes").text, "Faster guide.\nFixes for the player.")
        verify(findChild(dialog, "laterButton").visible)
        verify(findChild(dialog, "laterButton").activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        verify(!downloadDialog().visible)
        tryVerify(function() { return findChild(current(), "liveTvTile").activeFocus })
    }

    function test_downloadFailureOffersClose() {
        TestSupport.setPanelUpdateVersion("99.0.0")
        TestSupport.setPanelFault("package-404")
        arriveHome()
        const dialog = updateDialog()
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Right)
        verify(findChild(dialog, "updateNowButton").activeFocus)
        keyClick(Qt.Key_Return)
        const download = downloadDialog()
        tryCompare(download, "opened", true)
        tryCompare(dialog, "visible", false)
        tryCompare(findChild(download, "downloadStatus"), "text", "Download failed: HttpException: Status code 404")
        const close = findChild(download, "downloadCloseButton")
        verify(close.visible)
        tryVerify(function() { return close.activeFocus })
        keyClick(Qt.Key_Return)
        tryCompare(download, "visible", false)
    }

    function test_mandatoryStaysOpen() {
        TestSupport.setPanelUpdateVersion("99.0.0")
        TestSupport.setPanelFault("update-mandatory")
        TestSupport.setPanelFault("package-404")
        arriveHome()
        const dialog = updateDialog()
        tryCompare(dialog, "opened", true)
        verify(!findChild(dialog, "laterButton").visible)
        verify(findChild(dialog, "updateNowButton").activeFocus)
        keyClick(Qt.Key_Escape)
        verify(dialog.visible)
        keyClick(Qt.Key_Return)
        const download = downloadDialog()
        tryCompare(download, "opened", true)
        verify(dialog.visible)
        tryVerify(function() { return findChild(download, "downloadCloseButton").activeFocus })
        keyClick(Qt.Key_Return)
        tryCompare(download, "visible", false)
        // Beneath it the offer stands, and "Update Now" can be chosen again.
        verify(dialog.visible)
        tryVerify(function() { return findChild(dialog, "updateNowButton").activeFocus })
    }

    function test_closingTheDownloadCancelsIt() {
        TestSupport.setPanelUpdateVersion("99.0.0")
        TestSupport.setPanelFault("package-slow")
        arriveHome()
        tryCompare(updateDialog(), "opened", true)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Return)
        const download = downloadDialog()
        tryCompare(download, "opened", true)
        const bar = findChild(download, "downloadProgress")
        tryVerify(function() { return bar.value > 0 })
        verify(/^Downloading\.\.\. \d+%$/.test(findChild(download, "downloadStatus").text))
        // The remote's keys stay with the dialog, not with the tile beneath it.
        verify(!findChild(current(), "liveTvTile").activeFocus)
        compare(TestSupport.panelTransfers(), 1)
        keyClick(Qt.Key_Escape)
        tryCompare(download, "visible", false)
        tryVerify(function() { return TestSupport.panelTransfers() === 0 })
    }

    function test_askedCheckSaysWhatHappened_data() {
        return [
            { tag: "up to date", fault: "", text: "Your app is up to date!" },
            { tag: "status 500", fault: "update-500", text: "Failed to check for updates: HttpException: Status code 500" },
            { tag: "version as number", fault: "update-version-number",
              text: "Failed to check for updates: TypeError: \"version\" is not a text" },
        ]
    }

    function test_askedCheckSaysWhatHappened(data) {
        if (data.fault)
            TestSupport.setPanelFault(data.fault)
        finished.clear()
        finished.target = findChild(askedChecker, "updateService")
        askedChecker.check(true)
        tryCompare(finished, "count", 1, 15000)
        compare(MessageBars.shown, true)
        compare(MessageBars.text, data.text)
        verify(!findChild(askedChecker, "updateDialog").visible)
    }
}
