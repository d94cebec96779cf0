import QtQuick
import QtQuick.Controls
import QtTest
import Tessel
import Tessel.Core
import TesselTest

// The PIN dialog over the real shell, against a demo-panel account and the real store: the
// default PIN, wrong PINs, the keypad by mouse, by remote focus and by digit keys, and the set
// mode's two entries.
TestCase {
    id: testCase
    name: "ParentalDialog"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    ParentalControlWidget {
        id: pinDialog
        property int closings: 0
        onClosed: closings += 1
    }

    property int successes: 0
    property bool openDuringSuccess: false
    function onSuccess() {
        testCase.successes += 1
        testCase.openDuringSuccess = pinDialog.opened
    }

    // The dialog's items live in the window's overlay, under the panel's parent.
    function item(name) {
        const panel = findChild(pinDialog, "pinDialog")
        return name === "pinDialog" ? panel : findChild(panel.parent, name)
    }
    function dots() {
        let filled = ""
        for (let i = 0; i < 4; ++i)
            filled += item("pinDot" + i).filled ? "*" : "-"
        return filled
    }
    function clickKeys(digits) {
        for (const d of digits)
            mouseClick(item(d === "<" ? "keyBack" : "key" + d))
    }
    function openVerify(account) {
        pinDialog.verify(account, testCase.onSuccess)
        tryCompare(item("pinDialog"), "visible", true)
        tryCompare(pinDialog, "opened", true)
    }
    function expectError(text) {
        tryCompare(MessageBars, "shown", true)
        compare(MessageBars.title, "Error")
        compare(MessageBars.text, text)
        compare(MessageBars.color, AppTheme.error)
        compare(dots(), "----")
        MessageBars.hide()
    }
    function keysWithFocus() {
        const names = ["key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7", "key8", "key9",
                       "keyBack", "pinCancel"]
        const focused = []
        for (const n of names)
            if (item(n).activeFocus)
                focused.push(n)
        return focused
    }

    property string account

    function init() {
        TestSupport.resetStore()
        MessageBars.hide()
        verify(TestSupport.loginDemo())
        account = ParentalControl.currentAccountId()
        verify(account.length > 0)
        successes = 0
        openDuringSuccess = false
        pinDialog.closings = 0
    }

    function cleanup() {
        if (pinDialog.opened)
            keyClick(Qt.Key_Escape)
        tryCompare(pinDialog, "opened", false)
    }

    function test_defaultPinUnlocksOnce() {
        openVerify(account)
        compare(item("pinTitle").text, "Enter PIN")
        compare(dots(), "----")
        // No key takes the focus by itself.
        compare(keysWithFocus(), [])
        clickKeys("482")
        compare(dots(), "***-")
        compare(successes, 0)
        clickKeys("6")
        compare(successes, 1)
        // The action runs before the dialog closes.
        verify(openDuringSuccess)
        tryCompare(pinDialog, "opened", false)
        compare(pinDialog.closings, 1)
        compare(successes, 1)
        verify(!MessageBars.shown)
    }

    function test_wrongPinClearsAndRetries() {
        openVerify(account)
        clickKeys("1111")
        expectError("Incorrect PIN")
        verify(pinDialog.opened)
        compare(successes, 0)
        clickKeys("4825")
        expectError("Incorrect PIN")
        clickKeys("4826")
        compare(successes, 1)
        tryCompare(pinDialog, "opened", false)
    }

    function test_digitKeysAndBackspace() {
        openVerify(account)
        // Two digits, one taken back, three more: "4" + "826" as soon as the last is typed.
        keyClick(Qt.Key_4)
        keyClick(Qt.Key_9)
        compare(dots(), "**--")
        keyClick(Qt.Key_Backspace)
        compare(dots(), "*---")
        keyClick(Qt.Key_8)
        keyClick(Qt.Key_2)
        compare(dots(), "***-")
        compare(successes, 0)
        keyClick(Qt.Key_6)
        compare(successes, 1)
        tryCompare(pinDialog, "opened", false)
    }

    function test_keypadByRemoteFocus() {
        openVerify(account)
        // The first arrow focuses the top-left key; the arrows then move between keys only.
        keyClick(Qt.Key_Right)
        compare(keysWithFocus(), ["key1"])
        keyClick(Qt.Key_Down)
        compare(keysWithFocus(), ["key4"])
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Down)
        compare(keysWithFocus(), ["key8"])
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        compare(keysWithFocus(), ["key2"])
        keyClick(Qt.Key_Return)
        compare(dots(), "***-")
        // Backspace by its key, then the digit again.
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(keysWithFocus(), ["key0"])
        keyClick(Qt.Key_Left)
        compare(keysWithFocus(), ["keyBack"])
        keyClick(Qt.Key_Return)
        compare(dots(), "**--")
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Right)
        compare(keysWithFocus(), ["key2"])
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Right)
        compare(keysWithFocus(), ["key6"])
        keyClick(Qt.Key_Return)
        compare(successes, 1)
        tryCompare(pinDialog, "opened", false)
    }

    function test_cancelAndEscapeRunNothing_data() {
        return [ { tag: "cancel by click", how: "click" }, { tag: "cancel by focus", how: "focus" },
                 { tag: "escape", how: "escape" } ]
    }

    function test_cancelAndEscapeRunNothing(data) {
        openVerify(account)
        clickKeys("48")
        if (data.how === "click") {
            mouseClick(item("pinCancel"))
        } else if (data.how === "focus") {
            item("pinCancel").forceActiveFocus()
            keyClick(Qt.Key_Return)
        } else {
            keyClick(Qt.Key_Escape)
        }
        tryCompare(pinDialog, "opened", false)
        compare(pinDialog.closings, 1)
        compare(successes, 0)
        // Opened again, it starts empty.
        openVerify(account)
        compare(dots(), "----")
    }

    function test_setModeMismatchStartsOver() {
        pinDialog.setNew(account)
        tryCompare(pinDialog, "opened", true)
        compare(item("pinTitle").text, "Enter New PIN")
        clickKeys("1357")
        compare(item("pinTitle").text, "Confirm New PIN")
        compare(dots(), "----")
        clickKeys("1358")
        expectError("PINs do not match")
        compare(item("pinTitle").text, "Enter New PIN")
        verify(pinDialog.opened)
        // The two entries start again from the beginning.
        clickKeys("1358")
        compare(item("pinTitle").text, "Confirm New PIN")
        clickKeys("1358")
        tryCompare(pinDialog, "opened", false)
        compare(MessageBars.title, "Success")
        compare(MessageBars.text, "PIN Updated")
    }

    function test_setThenVerifyPerAccount() {
        pinDialog.setNew(account)
        tryCompare(pinDialog, "opened", true)
        clickKeys("2468")
        clickKeys("2468")
        tryCompare(pinDialog, "opened", false)
        compare(pinDialog.closings, 1)
        tryCompare(MessageBars, "shown", true)
        compare(MessageBars.title, "Success")
        compare(MessageBars.text, "PIN Updated")
        verify(MessageBars.color !== AppTheme.error)
        MessageBars.hide()
        // Stored hashed, under the account's key.
        const stored = TestSupport.storeRead("settings", "parental_pin_" + account)
        verify(String(stored).startsWith("pbkdf2-sha256$"), stored)
        verify(String(stored).indexOf("2468") < 0, stored)

        openVerify(account)
        clickKeys(Settings.defaultParentalPin)
        expectError("Incorrect PIN")
        clickKeys("2468")
        compare(successes, 1)
        tryCompare(pinDialog, "opened", false)

        // Another account on the same device keeps the default.
        verify(TestSupport.loginDemo("ann", "pw"))
        const other = ParentalControl.currentAccountId()
        verify(other !== account)
        openVerify(other)
        clickKeys("2468")
        expectError("Incorrect PIN")
        clickKeys(Settings.defaultParentalPin)
        compare(successes, 2)
        tryCompare(pinDialog, "opened", false)
    }

    function test_sizesFollowTheWindow_data() {
        return [
            { tag: "large", w: 1280, h: 720, key: 60, maxWidth: 300 },
            { tag: "compact portrait", w: 480, h: 800, key: 48, maxWidth: 240 },
            { tag: "compact landscape", w: 800, h: 480, key: 38, maxWidth: 400 },
        ]
    }

    function test_sizesFollowTheWindow(data) {
        const win = testCase.Window.window
        win.width = data.w
        win.height = data.h
        tryCompare(Overlay.overlay, "width", data.w)
        tryCompare(Overlay.overlay, "height", data.h)
        openVerify(account)
        compare(item("key5").width, data.key)
        compare(item("keyBack").height, data.key)
        const panel = item("pinDialog")
        verify(panel.width <= data.maxWidth + 0.5, panel.width)
        verify(panel.height <= data.h * 0.92 + 0.5, panel.height)
        // Every key is inside the window.
        const p = item("key0").mapToItem(null, 0, 0)
        verify(p.x >= 0 && p.y >= 0 && p.x + data.key <= data.w && p.y + data.key <= data.h, JSON.stringify(p))
        keyClick(Qt.Key_Escape)
        tryCompare(pinDialog, "opened", false)
        win.width = 1280
        win.height = 720
    }
}
