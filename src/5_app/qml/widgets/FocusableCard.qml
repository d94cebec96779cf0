pragma ComponentBehavior: Bound
import QtQuick

// The one control behind every tile, poster, row and button a remote must reach.
//   focusScale   scale while focused (1.01 to 1.1), animated over 200 ms, ease in-out;
//   restScale    scale while not focused (1; a screen may draw a card a hair scaled for a
//                moment, so that its first focused frame finds the driver's shaders ready);
//   autofocus    take the focus when the screen opens (the screen's focused child);
//   focused      read-only: true while the card has the active focus;
//   activated()  a click or tap, or Return / Space while focused (the application maps the
//                remote's Select and the keypad Enter to Return).
// While focused the card draws a white frame (1.5 wide, corners of 10) over its content; no
// hover or pressed tint. The content is the card's children. Arrow keys are left to the
// screen's map or the default directional move. The card has no size of its own: give it one
// (width/height, a layout, or an implicit size), since content usually fills it.
Item {
    id: card

    property real focusScale: 1.05
    property real restScale: 1
    property bool autofocus: false
    readonly property bool focused: activeFocus
    default property alias content: holder.data

    signal activated()

    activeFocusOnTab: true
    focus: autofocus
    scale: activeFocus ? focusScale : restScale

    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (!event.isAutoRepeat)
                card.activated()
        }
    }

    // Below the content, so controls inside the card keep their own clicks.
    MouseArea {
        anchors.fill: parent
        onClicked: card.activated()
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        objectName: "focusFrame"
        anchors.fill: parent
        visible: card.activeFocus
        color: "transparent"
        radius: 10
        border.width: 1.5
        border.color: "white"
    }
}
