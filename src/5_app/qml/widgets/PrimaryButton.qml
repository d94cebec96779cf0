pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// A text button (LOGIN, Load Playlist, SAVE SELECTION, I ACCEPT) in one of the theme's button
// tones (`tone`: AppTheme.PrimaryTone by default); `outlined` draws a grey outline instead of a
// fill while it rests. Focused, every button turns to its tone's light colour with a dark label
// (and the card's frame and scale), so focus shows however the button rests. Optional `icon` (a
// Material Icons name) before the text. Text and size follow the window.
FocusableCard {
    id: button

    property string text
    property string icon
    property int tone: AppTheme.PrimaryTone
    property bool outlined: false
    readonly property color labelColor: AppTheme.buttonLabel(tone, outlined, activeFocus)

    focusScale: 1.04
    implicitWidth: row.implicitWidth + 48 * AppTheme.layoutScale
    implicitHeight: Math.max(54 * AppTheme.layoutScale, label.implicitHeight + 24)

    Rectangle {
        objectName: "buttonBackground"
        anchors.fill: parent
        radius: AppTheme.buttonRadius
        color: AppTheme.buttonFill(button.tone, button.outlined, button.activeFocus)
        border.width: button.outlined && !button.activeFocus ? 2 : 0
        border.color: AppTheme.buttonBorder(button.tone, button.outlined, button.activeFocus)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10 * AppTheme.layoutScale
            Text {
                visible: button.icon.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: button.icon
                color: button.labelColor
                font.family: AppTheme.iconFamily
                font.pixelSize: label.font.pixelSize * 1.3
            }
            Label {
                id: label
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                color: button.labelColor
                font: AppTheme.button
            }
        }
    }
}
