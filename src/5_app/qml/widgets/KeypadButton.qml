pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// One key of the PIN keypad: a focusable circle with a digit or an icon (a Material Icons name).
// Focused it fills with the accent colour and gets a white ring and a glow; activated() on a
// click or tap, or Return / Space while focused, like every FocusableCard. Not a FocusableCard
// itself because that card's square focus frame does not suit a circle.
Item {
    id: key

    property string text
    property string icon
    property real diameter: 60

    signal activated()

    implicitWidth: diameter
    implicitHeight: diameter
    activeFocusOnTab: true
    scale: activeFocus ? 1.08 : 1

    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (!event.isAutoRepeat)
                key.activated()
        }
    }

    // The glow: a wider, faint disc of the accent colour behind the key.
    Rectangle {
        anchors.centerIn: parent
        width: parent.width + 14
        height: width
        radius: width / 2
        visible: key.activeFocus
        color: AppTheme.alpha(AppTheme.primary, 0.35)
    }

    Rectangle {
        objectName: "keyFace"
        anchors.fill: parent
        radius: width / 2
        color: key.activeFocus ? AppTheme.primary : AppTheme.alpha(AppTheme.veil, 0.08)
        border.width: key.activeFocus ? 2 : 1
        border.color: key.activeFocus ? "white" : AppTheme.alpha(AppTheme.veil, 0.12)

        Text {
            anchors.centerIn: parent
            text: key.icon.length > 0 ? key.icon : key.text
            color: AppTheme.text
            font.family: key.icon.length > 0 ? AppTheme.iconFamily : AppTheme.fontFamily
            font.pixelSize: key.diameter * (key.icon.length > 0 ? 0.4 : 0.38)
            font.weight: Font.DemiBold
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: key.activated()
    }
}
