import QtQuick
import QtTest
import Tessel
import Tessel.Core

// Screen results under the real shell: each screen the router pushes reports once when it
// leaves, by Back, by completing, by a replace or by a clear, and the StackView keeps showing
// what the router holds.
TestCase {
    id: testCase
    name: "RouterResults"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    SignalSpy {
        id: closed
        target: Router
        signalName: "screenClosed"
    }

    // A plain screen built on AppScreen, light enough to push many times.
    readonly property string screenFile: "screens/user/IntroScreen.qml"

    function stack() { return findChild(shell, "stack") }
    function topScreen() { return stack().currentItem }

    function push() {
        const depth = Router.depth
        const request = Router.pushScreen(screenFile)
        verify(request > 0)
        tryVerify(function() { return topScreen() !== null && topScreen().routeRequest === request && topScreen().shown })
        compare(Router.depth, depth + 1)
        return request
    }
    function results() {
        const list = []
        for (let i = 0; i < closed.count; ++i)
            list.push([closed.signalArguments[i][0], closed.signalArguments[i][1]])
        return list
    }
    // The view and the router agree on what is on the stack.
    function settled(depth) {
        tryCompare(stack(), "depth", depth)
        tryVerify(function() { return !stack().busy })
        compare(Router.depth, depth)
    }

    property int base: 0

    function init() {
        base = Router.clearAndPushNamed("/intro")
        settled(1)
        closed.clear()
    }

    function test_backDeliversTheResult() {
        const request = push()
        const screen = topScreen()
        screen.setResult("picked")
        keyClick(Qt.Key_Escape)
        settled(1)
        compare(results(), [[request, "picked"]])

        // Nothing set: the result is undefined.
        const plain = push()
        keyClick(Qt.Key_Escape)
        settled(1)
        compare(results(), [[request, "picked"], [plain, undefined]])

        // Back on the first screen closes nothing.
        keyClick(Qt.Key_Escape)
        settled(1)
        compare(closed.count, 2)
    }

    function test_twoPushesCompleteWithTheirOwnResults() {
        const lower = push()
        const lowerScreen = topScreen()
        const upper = push()
        const upperScreen = topScreen()
        let closings = 0
        // The screen's last moment: a result set here is the one delivered.
        lowerScreen.closing.connect(function() { closings += 1; lowerScreen.setResult("set on closing") })

        upperScreen.complete("upper")
        settled(2)
        verify(topScreen() === lowerScreen)
        tryVerify(function() { return lowerScreen.activeFocus })
        compare(results(), [[upper, "upper"]])
        // Completing a screen that has gone does nothing.
        Router.complete(upper, "again")
        compare(Router.depth, 2)

        lowerScreen.setResult("early")
        Router.back()
        settled(1)
        compare(closings, 1)
        compare(results(), [[upper, "upper"], [lower, "set on closing"]])
    }

    function test_replaceAndClearCloseEveryScreenOnce() {
        const first = push()
        topScreen().setResult("first")
        const replacement = Router.replaceNamed("/intro")
        settled(2)
        tryVerify(function() { return topScreen().routeRequest === replacement && topScreen().shown })
        compare(results(), [[first, "first"]])

        const second = push()
        topScreen().setResult("second")
        Router.clearAndPushNamed("/intro")
        settled(1)
        compare(results(), [[first, "first"], [second, "second"], [replacement, undefined], [base, undefined]])
    }
}
