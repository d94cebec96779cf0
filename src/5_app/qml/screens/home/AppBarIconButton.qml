pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel
import Tessel.Core

// An icon button of the home title bar (icon size 22) whose tooltip names it; the tooltip
// shows while the pointer rests on it or while it has the remote's focus.
FocusableCard {
    id: button

    required property string name
    required property string icon

    focusScale: 1.1
    implicitWidth: 40
    implicitHeight: 40

    Accessible.name: button.name

    HoverHandler {
        id: hover
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.activeFocus ? AppTheme.alpha(AppTheme.focus, 0.25)
                                  : hover.hovered ? AppTheme.alpha(AppTheme.veil, 0.08) : "transparent"

        Text {
            anchors.centerIn: parent
            text: button.icon
            color: button.activeFocus ? AppTheme.focus : AppTheme.text
            font.family: AppTheme.iconFamily
            font.pixelSize: 22
        }
    }

    ToolTip {
        objectName: "tooltip"
        visible: hover.hovered || button.activeFocus
        text: button.name
        delay: hover.hovered && !button.activeFocus ? 500 : 0
    }
}
