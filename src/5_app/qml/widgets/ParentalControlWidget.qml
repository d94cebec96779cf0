pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel.Core

// The PIN dialog every lock uses, modal over the screen that declares it:
//   ParentalControlWidget { id: pinDialog }
//   pinDialog.verify(accountId, function() { ... })  runs the action on the right PIN, then closes
//   pinDialog.setNew(accountId)                      asks for a new PIN twice and stores it
//   opened                                           true while it is shown
//   closed()                                         when it closes, for any reason
// What a typed PIN means is decided by PinEntry; this draws it and forwards the keys. Digits
// come from the keypad, the keyboard's or remote's digit keys, Backspace takes one back. No key
// has the focus at first; an arrow key focuses one and then moves between them (the dialog is its
// own focus root). Escape or Back closes it like Cancel.
Item {
    id: widget

    readonly property bool opened: popup.opened

    signal closed()

    // The verify mode's action; a JS function.
    property var _onSuccess: null
    // What had the focus when the dialog opened.
    property Item _opener

    function verify(accountId: string, onSuccess: var) {
        widget._onSuccess = onSuccess
        entry.start(accountId, PinEntry.Verify)
        popup.open()
    }
    function setNew(accountId: string) {
        widget._onSuccess = null
        entry.start(accountId, PinEntry.Set)
        popup.open()
    }

    PinEntry {
        id: entry
        onVerified: {
            const action = widget._onSuccess
            widget._onSuccess = null
            // Before closing: an action that opens another dialog waits for this one to go.
            if (typeof action === "function")
                action()
            popup.close()
        }
        onPinUpdated: {
            popup.close()
            MessageBars.show("Success", "PIN Updated", Qt.rgba(0.09, 0.64, 0.29, 1), 2000)
        }
        onFailed: function(message) {
            MessageBars.show("Error", message, AppTheme.error, 1500)
        }
    }

    Popup {
        id: popup

        readonly property real windowWidth: parent ? parent.width : 0
        readonly property real windowHeight: parent ? parent.height : 0
        readonly property bool compact: Math.min(windowWidth, windowHeight) < 600
        readonly property real keySize: compact ? (windowWidth > windowHeight ? 38 : 48) : 60
        readonly property real gap: keySize * 0.3

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: compact ? windowWidth / 2 : Math.min(300, windowWidth)
        height: Math.min(implicitHeight, windowHeight * 0.92)
        modal: true
        focus: true
        padding: compact ? 12 : 20
        closePolicy: Popup.CloseOnEscape

        onAboutToShow: {
            widget._opener = widget.Window.activeFocusItem
            // No key has the focus at first, also when one had it the last time.
            noKey.focus = true
        }
        onClosed: {
            widget._onSuccess = null
            const opener = widget._opener
            widget._opener = null
            if (opener && opener.visible)
                opener.forceActiveFocus()
            widget.closed()
        }

        Overlay.modal: Rectangle { color: AppTheme.alpha(AppTheme.scrim, 0.6) }

        background: DecorCard {
            objectName: "pinDialog"
        }

        // The only child, so the popup takes its implicit height.
        Flickable {
            anchors.fill: parent
            clip: true
            contentWidth: width
            contentHeight: content.implicitHeight
            implicitHeight: content.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            FocusScope {
                id: content
                readonly property bool focusRoot: true
                width: parent.width
                implicitHeight: column.implicitHeight
                focus: true

                Keys.onPressed: function(event) {
                    if (event.key >= Qt.Key_0 && event.key <= Qt.Key_9) {
                        event.accepted = true
                        entry.typeDigit(event.key - Qt.Key_0)
                    } else if (event.key === Qt.Key_Backspace) {
                        event.accepted = true
                        entry.backspace()
                    } else if (DirectionalFocus.move(content.Window.activeFocusItem, event.key)) {
                        event.accepted = true
                    }
                }

                // Holds the focus inside the dialog while no key has it: typed digits reach the
                // handler above, and the first arrow starts at the top left key.
                Item {
                    id: noKey
                    focus: true
                }

                ColumnLayout {
                    id: column
                    width: parent.width
                    spacing: popup.gap

                    Label {
                        objectName: "pinTitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: entry.title
                        color: AppTheme.text
                        font.family: AppTheme.fontFamily
                        font.pixelSize: popup.compact ? 17 : 20
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }

                    Row {
                        Layout.alignment: Qt.AlignHCenter
                        spacing: popup.keySize * 0.25
                        Repeater {
                            model: entry.pinLength
                            Rectangle {
                                required property int index
                                objectName: "pinDot" + index
                                readonly property bool filled: index < entry.length
                                width: popup.keySize * 0.25
                                height: width
                                radius: width / 2
                                color: filled ? AppTheme.error : AppTheme.alpha(AppTheme.veil, 0.2)
                            }
                        }
                    }

                    Grid {
                        Layout.alignment: Qt.AlignHCenter
                        columns: 3
                        spacing: popup.gap
                        Repeater {
                            model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "back", "0", ""]
                            Item {
                                id: place
                                required property string modelData
                                width: popup.keySize
                                height: popup.keySize
                                KeypadButton {
                                    anchors.fill: parent
                                    visible: place.modelData !== ""
                                    objectName: place.modelData === "back" ? "keyBack" : (place.modelData === "" ? "" : "key" + place.modelData)
                                    diameter: popup.keySize
                                    text: place.modelData === "back" ? "" : place.modelData
                                    icon: place.modelData === "back" ? "backspace" : ""
                                    onActivated: {
                                        if (place.modelData === "back")
                                            entry.backspace()
                                        else
                                            entry.typeDigit(Number(place.modelData))
                                    }
                                }
                            }
                        }
                    }

                    FocusableCard {
                        objectName: "pinCancel"
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: cancelLabel.implicitWidth + 32
                        implicitHeight: cancelLabel.implicitHeight + 16
                        onActivated: popup.close()

                        Label {
                            id: cancelLabel
                            anchors.centerIn: parent
                            text: "Cancel"
                            color: AppTheme.focus
                            font: AppTheme.button
                        }
                    }
                }
            }
        }
    }
}
