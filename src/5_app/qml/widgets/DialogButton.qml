pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// A text button for dialogs and sheets, in one of the theme's button tones (`tone`), filled or
// `outlined`; focused it turns to the tone's light colour with a dark label, like PrimaryButton.
// Emits activated() like every FocusableCard.
FocusableCard {
    id: button

    property string text
    property int tone: AppTheme.PrimaryTone
    property bool outlined: false

    focusScale: 1.05
    implicitWidth: Math.max(100 * AppTheme.layoutScale, label.implicitWidth + 40 * AppTheme.layoutScale)
    implicitHeight: label.implicitHeight + 24 * AppTheme.layoutScale

    Rectangle {
        objectName: "buttonBackground"
        anchors.fill: parent
        radius: 10
        color: AppTheme.buttonFill(button.tone, button.outlined, button.activeFocus)
        border.width: button.outlined && !button.activeFocus ? 2 : 0
        border.color: AppTheme.buttonBorder(button.tone, button.outlined, button.activeFocus)

        Label {
            id: label
            objectName: "buttonLabel"
            anchors.centerIn: parent
            text: button.text
            color: AppTheme.buttonLabel(button.tone, button.outlined, button.activeFocus)
            font: AppTheme.button
        }
    }
}
