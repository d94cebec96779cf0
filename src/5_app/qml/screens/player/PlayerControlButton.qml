pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// One button of the player's control overlay: a Material icon, or a bold label (the speed
// button) drawn instead. White while focused, white at 70 % otherwise; a focused button gets an
// accent background at 50 % with an accent border. Click, tap, Return or Enter activate it and
// the key is consumed; Space is left to the player, which toggles playback with it.
Item {
    id: button

    property string icon
    property string label
    property real unit: 1
    readonly property bool focused: activeFocus

    signal activated()

    implicitWidth: Math.max(content.implicitWidth + 16 * unit, 44 * unit)
    implicitHeight: 44 * unit
    activeFocusOnTab: true

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (!event.isAutoRepeat)
                button.activated()
        }
    }

    Rectangle {
        objectName: "focusBackground"
        anchors.fill: parent
        radius: 10 * button.unit
        color: button.activeFocus ? AppTheme.alpha(AppTheme.primary, 0.5) : "transparent"
        border.width: button.activeFocus ? 2 : 0
        border.color: AppTheme.primary
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    Text {
        id: content
        anchors.centerIn: parent
        text: button.label.length > 0 ? button.label : button.icon
        color: button.activeFocus ? "white" : AppTheme.alpha(AppTheme.veil, 0.7)
        font.family: button.label.length > 0 ? AppTheme.fontFamily : AppTheme.iconFamily
        font.pixelSize: (button.label.length > 0 ? 14 : 24) * button.unit
        font.bold: button.label.length > 0
        Behavior on color { ColorAnimation { duration: 200 } }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            button.forceActiveFocus()
            button.activated()
        }
    }
}
