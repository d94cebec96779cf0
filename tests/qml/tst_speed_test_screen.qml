import QtQuick
import QtTest
import Tessel
import Tessel.Core
import TesselTest

// The speed test screen under the real shell against the demo panel's "/__down", driven by
// remote keys: a whole run, Stop, leaving during a test, and an error.
TestCase {
    id: testCase
    name: "SpeedTestScreen"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        width: 1280
        height: 720
    }

    function stack() { return findChild(shell, "stack") }
    function topScreen() { return stack().currentItem }
    function part(name) { return findChild(topScreen(), name) }

    function open() {
        Router.pushScreen("screens/user/SpeedTestScreen.qml")
        tryVerify(function() {
            return topScreen() && topScreen().objectName === "speedTestScreen" && topScreen().shown && !stack().busy
        })
        const button = part("speedTestButton")
        tryVerify(function() { return button.activeFocus })
        return topScreen()
    }

    function init() {
        shell.width = 1280
        shell.height = 720
        TestSupport.clearPanelFaults()
        Router.clearAndPushNamed("/intro")
        tryVerify(function() { return stack().depth === 1 && !stack().busy })
    }

    function cleanup() {
        TestSupport.clearPanelFaults()
        tryVerify(function() { return TestSupport.panelTransfers() === 0 })
    }

    function test_wholeRun() {
        TestSupport.setPanelFault("down-slow")
        const screen = open()
        const test = part("speedTest")
        compare(part("speedTestTitle").text, "Internet Speed Test")
        compare(part("speedValue").text, "0.0")
        compare(part("speedStatus").text, "Ready")
        compare(findChild(part("speedTestButton"), "buttonLabel").text, "Start Speed Test")
        // Nothing is fetched before the button is pressed.
        compare(TestSupport.panelTransfers(), 0)

        keyClick(Qt.Key_Return)
        tryCompare(part("speedStatus"), "text", "Downloading...")
        compare(findChild(part("speedTestButton"), "buttonLabel").text, "Stop Test")
        tryVerify(function() { return test.progress > 0 && test.progress < 1 })
        tryCompare(part("speedStatus"), "text", "Test Completed", 60000)
        compare(test.progress, 1)
        compare(part("speedValue").text, test.speed.toFixed(1))
        compare(part("speedRing").ringColor, AppTheme.speedColor(test.band))
        compare(findChild(part("speedTestButton"), "buttonLabel").text, "Start Speed Test")
        verify(part("speedTestButton").activeFocus)
        // The card is 80 % of a wide window.
        compare(part("speedTestCard").width, 1280 * 0.8)
        compare(part("speedGauge").width, 200)
    }

    function test_stopKeepsTheLastSpeed() {
        TestSupport.setPanelFault("down-slow")
        open()
        const test = part("speedTest")
        keyClick(Qt.Key_Return)
        tryVerify(function() { return test.speed > 0 && test.status === "Downloading..." })
        keyClick(Qt.Key_Return)
        compare(part("speedStatus").text, "Cancelled")
        const shown = part("speedValue").text
        compare(findChild(part("speedTestButton"), "buttonLabel").text, "Start Speed Test")
        tryVerify(function() { return TestSupport.panelTransfers() === 0 })
        compare(part("speedValue").text, shown)
        compare(part("speedStatus").text, "Cancelled")
    }

    function test_leavingEndsTheTest() {
        TestSupport.setPanelFault("down-slow")
        open()
        keyClick(Qt.Key_Return)
        tryCompare(part("speedStatus"), "text", "Downloading...")
        compare(TestSupport.panelTransfers(), 1)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return stack().depth === 1 && !stack().busy })
        tryVerify(function() { return TestSupport.panelTransfers() === 0 })
    }

    function test_errorStatus() {
        TestSupport.setPanelFault("down-500")
        open()
        keyClick(Qt.Key_Return)
        tryCompare(part("speedStatus"), "text", "Error: Status code 500")
        compare(findChild(part("speedTestButton"), "buttonLabel").text, "Start Speed Test")
    }

    function test_compactWindow() {
        shell.width = 500
        shell.height = 700
        open()
        compare(part("speedGauge").width, 150)
        compare(part("speedTestCard").width, 500 * 0.9)
    }
}
