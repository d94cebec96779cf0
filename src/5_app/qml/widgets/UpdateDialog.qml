pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel.Core

// "Update Available": the offered version and its release notes, with "Later" and "Update
// Now". A mandatory update offers no "Later", cannot be dismissed, and stays open beneath the
// download so that "Update Now" can be chosen again. `updateNow()` is emitted after the dialog
// has closed (when it closes).
Popup {
    id: dialog
    objectName: "updateDialog"

    property string version
    property string releaseNotes
    property bool mandatory: false

    signal updateNow()

    property Item _opener

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    modal: true
    focus: true
    padding: 24
    closePolicy: mandatory ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)

    onAboutToShow: dialog._opener = dialog.parent ? dialog.parent.Window.activeFocusItem : null
    onOpened: (later.visible ? later : updateNowButton).forceActiveFocus()
    onClosed: {
        const opener = dialog._opener
        dialog._opener = null
        if (opener && opener.visible)
            opener.forceActiveFocus()
    }

    Overlay.modal: Rectangle { color: AppTheme.alpha(AppTheme.scrim, 0.6) }

    background: DecorCard {}

    FocusScope {
        id: content
        readonly property bool focusRoot: true
        width: dialog.availableWidth
        implicitHeight: column.implicitHeight
        focus: true

        Keys.onPressed: function(event) {
            if (DirectionalFocus.move(content.Window.activeFocusItem, event.key))
                event.accepted = true
        }

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 8

            Label {
                objectName: "updateTitle"
                Layout.fillWidth: true
                text: "Update Available"
                color: AppTheme.text
                font: AppTheme.headlineLarge
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "updateVersionText"
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Version " + dialog.version + " is now available."
                color: AppTheme.text
                font: AppTheme.bodyLarge
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Release Notes:"
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.bodyLarge.pixelSize
                font.weight: Font.Bold
            }
            Label {
                objectName: "updateNotes"
                Layout.fillWidth: true
                text: dialog.releaseNotes
                color: AppTheme.textSecondary
                font: AppTheme.bodyMedium
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 16
                spacing: 12
                DialogButton {
                    id: later
                    objectName: "laterButton"
                    visible: !dialog.mandatory
                    text: "Later"
                    outlined: true
                    onActivated: dialog.close()
                }
                DialogButton {
                    id: updateNowButton
                    objectName: "updateNowButton"
                    text: "Update Now"
                    onActivated: {
                        if (!dialog.mandatory)
                            dialog.close()
                        dialog.updateNow()
                    }
                }
            }
        }
    }
}
