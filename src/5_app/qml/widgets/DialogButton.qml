pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// A text button for dialogs and sheets: filled in `color`, or outlined in it with `outlined`.
// Emits activated() like every FocusableCard.
FocusableCard {
    id: button

    property string text
    property color color: AppTheme.primary
    property bool outlined: false

    focusScale: 1.05
    implicitWidth: Math.max(100, label.implicitWidth + 40)
    implicitHeight: label.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: button.outlined ? "transparent" : button.color
        border.width: button.outlined ? 1.5 : 0
        border.color: button.color

        Label {
            id: label
            anchors.centerIn: parent
            text: button.text
            color: button.outlined ? button.color : AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
    }
}
