pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// A filled text button (LOGIN, Load Playlist, SAVE SELECTION, I ACCEPT): `color`, turning to
// the light-blue focus colour while focused unless `keepColorOnFocus`; optional `icon` (a
// Material Icons name) before the text; `outlined` draws a border and a faint fill instead.
FocusableCard {
    id: button

    property string text
    property string icon
    property color color: AppTheme.primary
    property color focusColor: AppTheme.focus
    property bool outlined: false
    property bool keepColorOnFocus: false
    property real fontSize: 17
    readonly property color shownColor: activeFocus && !keepColorOnFocus ? focusColor : color

    focusScale: 1.02
    implicitWidth: row.implicitWidth + 48
    implicitHeight: 54

    Rectangle {
        anchors.fill: parent
        radius: AppTheme.buttonRadius
        color: button.outlined ? AppTheme.alpha(button.shownColor, button.activeFocus ? 0.15 : 0.05)
                               : button.shownColor
        border.width: button.outlined ? 1.5 : 0
        border.color: button.shownColor

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            Text {
                visible: button.icon.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: button.icon
                color: button.outlined ? button.shownColor : "white"
                font.family: AppTheme.iconFamily
                font.pixelSize: button.fontSize + 5
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                color: button.outlined ? button.shownColor : "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: button.fontSize
                font.weight: Font.DemiBold
                font.letterSpacing: 0.5
            }
        }
    }
}
