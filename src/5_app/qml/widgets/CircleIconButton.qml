pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// A round icon button (e.g. a back arrow): a FocusableCard (scale 1.05) around a disc of
// `diameter` in white at 6 %, with `icon` (a Material Icons name) in white at half the
// diameter. activated() when pressed.
FocusableCard {
    id: button

    property string icon
    property real diameter: 44

    focusScale: 1.05
    implicitWidth: diameter
    implicitHeight: diameter

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: AppTheme.alpha(AppTheme.veil, 0.06)

        Text {
            anchors.centerIn: parent
            text: button.icon
            color: "white"
            font.family: AppTheme.iconFamily
            font.pixelSize: button.diameter / 2
        }
    }
}
