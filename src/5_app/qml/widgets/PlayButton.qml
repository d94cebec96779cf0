pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// The white play button ("Watch Now", "Play S1:E1"): a FocusableCard (scale 1.02) that takes
// the focus when its page opens.
//   label, compact (smaller type and insets), fullWidth (no side inset: give it a width and the
//   content centres in it); activated() when pressed.
FocusableCard {
    id: button

    property string label
    property bool compact: false
    property bool fullWidth: false

    readonly property real verticalInset: compact ? 6 : 8
    readonly property real sideInset: fullWidth ? 0 : (compact ? 12 : 30)

    focusScale: 1.02
    autofocus: true
    implicitWidth: row.implicitWidth + 2 * sideInset
    implicitHeight: row.implicitHeight + 2 * verticalInset

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "white"

        Row {
            id: row
            anchors.centerIn: parent
            spacing: button.compact ? 4 : 6

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "play_arrow"
                color: AppTheme.onLight
                font.family: AppTheme.iconFamily
                font.pixelSize: button.compact ? 16 : 20
            }
            Text {
                objectName: "playButtonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                color: "black"
                font.family: AppTheme.fontFamily
                font.pixelSize: button.compact ? 10 : 13
                font.weight: Font.Bold
            }
        }
    }
}
