pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel
import Tessel.Core

// One choice of a settings group: a check mark when selected, an empty circle otherwise.
FocusableCard {
    id: option

    required property string text
    required property bool selected

    focusScale: 1.05
    implicitWidth: row.implicitWidth + 32
    implicitHeight: 48

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: option.selected ? AppTheme.alpha(AppTheme.primary, 0.22) : AppTheme.alpha(AppTheme.veil, 0.05)
        border.width: 1
        border.color: option.selected ? AppTheme.primary : AppTheme.alpha(AppTheme.veil, 0.12)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Text {
                objectName: "optionMark"
                anchors.verticalCenter: parent.verticalCenter
                text: option.selected ? "check_circle" : "radio_button_unchecked"
                color: option.selected ? AppTheme.focus : AppTheme.textSecondary
                font.family: AppTheme.iconFamily
                font.pixelSize: 20
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: option.text
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.bodyLarge.pixelSize
                font.weight: option.selected ? Font.DemiBold : Font.Normal
            }
        }
    }
}
