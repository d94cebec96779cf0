import QtQuick
import QtTest
import Tessel
import Tessel.Core
import TesselTest

// The shared controls in a real window under the shell: focus looks and activation keys of
// FocusableCard, the remote-friendly text field with the on-screen keyboard, message bars and
// the default directional focus.
TestCase {
    id: testCase
    name: "Toolkit"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    // Above the shell's screens, so the controls under test are the only ones in play.
    Rectangle {
        id: stage
        anchors.fill: parent
        z: 5
        color: "black"
        readonly property bool focusRoot: true
        // What the shell does for its screens: unhandled arrows move by direction.
        Keys.onPressed: function(event) {
            if (DirectionalFocus.move(stage.Window.activeFocusItem, event.key))
                event.accepted = true
        }

        Row {
            x: 40
            y: 40
            spacing: 40
            FocusableCard {
                id: cardA
                width: 200; height: 120
                focusScale: 1.05
                property int activations: 0
                onActivated: activations += 1
                Rectangle { anchors.fill: parent; color: "steelblue" }
            }
            FocusableCard {
                id: cardB
                width: 200; height: 120
                Rectangle { anchors.fill: parent; color: "gray" }
            }
        }
        TvTextField {
            id: field
            x: 40
            y: 220
            width: 400
            label: "Username"
            hint: "Enter username"
            property var submittedTexts: []
            onSubmitted: function(text) { submittedTexts = submittedTexts.concat([text]) }
        }
        FocusableCard {
            id: below
            x: 40
            y: 360
            width: 200; height: 60
        }
    }

    // Another window that takes the input focus away from the test's (made without a parent,
    // so it is not tied to the test's window).
    Component {
        id: otherWindow
        Window { width: 200; height: 100 }
    }

    SignalSpy { id: activatedB; target: cardB; signalName: "activated" }

    function frameOf(card) {
        for (let i = 0; i < card.children.length; ++i)
            if (card.children[i].objectName === "focusFrame")
                return card.children[i]
        return null
    }

    function init() {
        field.endEditing()
        field.text = ""
        field.submittedTexts = []
        cardA.activations = 0
        activatedB.clear()
        MessageBars.hide()
    }

    function test_focusScaleAndFrame() {
        cardA.forceActiveFocus()
        verify(cardA.focused)
        verify(frameOf(cardA).visible)
        // The scale animates over 200 ms: not there at once, there after.
        verify(cardA.scale < 1.05)
        tryCompare(cardA, "scale", 1.05, 1000)
        compare(frameOf(cardA).border.width, 1.5)
        compare(frameOf(cardA).radius, 10)

        cardB.forceActiveFocus()
        verify(!frameOf(cardA).visible)
        tryCompare(cardA, "scale", 1.0, 1000)
        tryCompare(cardB, "scale", 1.05, 1000)
    }

    function test_activationKeys_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, activates: true },
            { tag: "keypad Enter", key: Qt.Key_Enter, activates: true },
            { tag: "Space", key: Qt.Key_Space, activates: true },
            { tag: "remote Select", key: Qt.Key_Select, activates: true },
            { tag: "letter", key: Qt.Key_A, activates: false },
            { tag: "Tab moves on instead", key: Qt.Key_Tab, activates: false },
        ]
    }

    function test_activationKeys(data) {
        cardB.forceActiveFocus()
        keyClick(data.key)
        compare(activatedB.count, data.activates ? 1 : 0)
    }

    function test_clickActivatesWithoutFocus() {
        below.forceActiveFocus()
        mouseClick(cardA)
        compare(cardA.activations, 1)
        verify(below.activeFocus)
    }

    function test_arrowsMoveByDirection() {
        cardA.forceActiveFocus()
        keyClick(Qt.Key_Right)
        verify(cardB.activeFocus)
        keyClick(Qt.Key_Down)
        verify(field.activeFocus)
        keyClick(Qt.Key_Down)
        verify(below.activeFocus)
        keyClick(Qt.Key_Up)
        verify(field.activeFocus)
        keyClick(Qt.Key_Up)
        verify(cardA.activeFocus || cardB.activeFocus)
    }

    function test_fieldIsReadOnlyUntilSelect() {
        field.forceActiveFocus()
        keyClick(Qt.Key_X)
        compare(field.text, "")
        verify(!field.editing)
        // Arrows stay with the screen while the field is not editing.
        keyClick(Qt.Key_Down)
        verify(below.activeFocus)
        keyClick(Qt.Key_Up)

        keyClick(Qt.Key_Select)
        verify(field.editing)
        tryVerify(function() { return field.Window.activeFocusItem && field.Window.activeFocusItem.objectName === "input" })
        keyClick(Qt.Key_D)
        keyClick(Qt.Key_E)
        compare(field.text, "de")
        // Arrows do not leave a field being edited.
        keyClick(Qt.Key_Down)
        verify(field.editing)
        // Submitting ends editing first, then reports the text; the field keeps the focus.
        OnScreenKeyboard.hide()
        tryCompare(OnScreenKeyboard, "open", false)
        keyClick(Qt.Key_Return)
        verify(!field.editing)
        compare(field.submittedTexts, ["de"])
        verify(field.activeFocus)
    }

    function test_onScreenKeyboardShowsAndTypesByRemote() {
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(OnScreenKeyboard, "open", true, 5000)
        const panel = findChild(shell, "inputPanel")
        verify(panel !== null)
        tryVerify(function() { return panel.visible && panel.y + panel.height <= shell.height + 1 && panel.y < shell.height }, 5000)
        // The screen above the keyboard shrinks to what is left.
        const stack = findChild(shell, "stack")
        tryCompare(stack, "height", shell.height - panel.height)

        // A remote has only arrows and OK: the first arrow enters the keyboard's key navigation,
        // OK types the highlighted key.
        keyClick(Qt.Key_Right)
        tryCompare(OnScreenKeyboard, "navigating", true)
        keyClick(Qt.Key_Select)
        tryVerify(function() { return field.text.length === 1 }, 3000)
        verify(field.editing)

        // Back closes the keyboard and ends editing, without leaving the screen.
        keyClick(Qt.Key_Escape)
        verify(!field.editing)
        tryCompare(OnScreenKeyboard, "open", false)
        verify(field.activeFocus)
    }

    // As on a box with no window manager: our window does not have the input focus when a field
    // starts editing. The keyboard shows anyway, and its keys type into the field.
    function test_keyboardShowsWithoutWindowFocus() {
        const other = otherWindow.createObject(null)
        try {
            other.show()
            other.requestActivate()
            // Without a window manager nothing gives the focus back to our window.
            tryCompare(shell.Window, "active", false)
            // Keys do not reach a window that has just lost the focus; a field starting to edit
            // is what the player sees either way.
            field.startEditing(true)
            verify(field.editing)
            tryCompare(OnScreenKeyboard, "open", true, 5000)
            const panel = findChild(shell, "inputPanel")
            tryVerify(function() { return panel.visible && panel.y < shell.height }, 5000)
            keyClick(Qt.Key_Right)
            tryCompare(OnScreenKeyboard, "navigating", true)
            keyClick(Qt.Key_Select)
            tryVerify(function() { return field.text.length === 1 }, 3000)
            keyClick(Qt.Key_Escape)
            tryCompare(OnScreenKeyboard, "open", false)
        } finally {
            other.destroy()
            shell.Window.window.requestActivate()
            tryCompare(shell.Window, "active", true)
        }
    }

    // A "Required" under the field goes once the field has text; out of editing, a long text
    // shows its start.
    function test_errorClearsAndStartShows() {
        field.errorText = "Required"
        const error = findChild(field, "errorText")
        verify(error.visible)
        field.forceActiveFocus()
        field.startEditing(false)
        tryVerify(function() { return field.Window.activeFocusItem && field.Window.activeFocusItem.objectName === "input" })
        keyClick(Qt.Key_H)
        compare(field.errorText, "")
        verify(!error.visible)

        const input = findChild(field, "input")
        for (const ch of "ttp://a-rather-long-server-address.example.com:8080/")
            keyClick(ch)
        // While editing, the end (where the cursor is) is in view and the start is scrolled off.
        verify(input.positionToRectangle(0).x < -10, input.positionToRectangle(0).x)
        keyClick(Qt.Key_Escape)
        verify(!field.editing)
        fuzzyCompare(input.positionToRectangle(0).x, 0, 1)
        // A text set from outside also shows its start.
        field.text = "http://another-rather-long-server-address.example.com:8080/path/"
        fuzzyCompare(input.positionToRectangle(0).x, 0, 1)
    }

    function test_focusLossEndsEditing() {
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return field.Window.activeFocusItem && field.Window.activeFocusItem.objectName === "input" })
        cardA.forceActiveFocus()
        verify(!field.editing)
        compare(field.submittedTexts, [])
    }

    function test_pointerPressEdits() {
        cardA.forceActiveFocus()
        mousePress(field, 100, field.height - 20)
        mouseRelease(field, 100, field.height - 20)
        verify(field.editing)
        tryVerify(function() { return field.Window.activeFocusItem && field.Window.activeFocusItem.objectName === "input" })
    }

    function test_messageBarShowsAndHides() {
        const bar = findChild(shell, "messageBar")
        MessageBars.show("Error", "Login Failed", Qt.rgba(0.94, 0.27, 0.27, 0.8), 400)
        tryCompare(bar, "visible", true)
        compare(findChild(bar, "messageBarTitle").text, "Error")
        compare(findChild(bar, "messageBarText").text, "Login Failed")
        fuzzyCompare(bar.color.a, 0.8, 0.01)
        tryCompare(MessageBars, "shown", false, 3000)
        tryCompare(bar, "visible", false)
    }
}
