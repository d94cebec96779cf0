pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// The notice an account sees on its first arrival at home: its default parental-control PIN.
// Modal, at most 340 wide; "Got it" (focused when it opens) or Escape closes it, and the focus
// goes back to what had it before.
Popup {
    id: dialog
    objectName: "pinNoticeDialog"

    // The PIN as shown, digits two blanks apart.
    required property string pinText

    property Item _opener

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 340, 340)
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: dialog._opener = dialog.parent ? dialog.parent.Window.activeFocusItem : null
    onOpened: gotIt.forceActiveFocus()
    onClosed: {
        const opener = dialog._opener
        dialog._opener = null
        if (opener && opener.visible)
            opener.forceActiveFocus()
    }

    Overlay.modal: Rectangle { color: AppTheme.alpha(AppTheme.scrim, 0.6) }

    background: DecorCard {
        radius: 20
    }

    FocusScope {
        readonly property bool focusRoot: true
        width: dialog.availableWidth
        implicitHeight: column.implicitHeight
        focus: true

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 14

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                radius: 32
                color: AppTheme.alpha(AppTheme.primary, 0.18)
                border.width: 1
                border.color: AppTheme.alpha(AppTheme.primary, 0.5)

                Text {
                    anchors.centerIn: parent
                    text: "lock"
                    color: AppTheme.focus
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 30
                }
            }
            Label {
                objectName: "pinNoticeTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Parental Control PIN"
                color: AppTheme.text
                font: AppTheme.headlineLarge
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "pinNoticeLine"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Your default parental control PIN is:"
                color: AppTheme.textSecondary
                font: AppTheme.bodyLarge
                wrapMode: Text.Wrap
            }
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: pin.implicitWidth + 48
                Layout.preferredHeight: pin.implicitHeight + 20
                radius: 12
                color: AppTheme.alpha(AppTheme.primary, 0.08)
                border.width: 1.5
                border.color: AppTheme.alpha(AppTheme.primary, 0.6)

                Label {
                    id: pin
                    objectName: "pinNoticeDigits"
                    anchors.centerIn: parent
                    text: dialog.pinText
                    color: AppTheme.primary
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 32
                    font.weight: Font.Bold
                }
            }
            Label {
                objectName: "pinNoticeHint"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "You can change it anytime in Settings → Parental Control."
                color: AppTheme.textSecondary
                font: AppTheme.bodyMedium
                wrapMode: Text.Wrap
            }
            DialogButton {
                id: gotIt
                objectName: "gotItButton"
                Layout.fillWidth: true
                Layout.topMargin: 6
                text: "Got it"
                focus: true
                onActivated: dialog.close()
            }
        }
    }
}
