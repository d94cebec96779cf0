pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// A circular progress indicator: eight dots in `color` chasing each other.
Item {
    id: spinner
    objectName: "progressIndicator"
    property color color: "white"
    property real size: 40 * AppTheme.layoutScale

    implicitWidth: size
    implicitHeight: size

    Repeater {
        model: 8
        Rectangle {
            required property int index
            readonly property real angle: index * Math.PI / 4
            width: spinner.size / 6
            height: width
            radius: width / 2
            color: spinner.color
            x: spinner.width / 2 + Math.cos(angle) * (spinner.size / 2 - width / 2) - width / 2
            y: spinner.height / 2 + Math.sin(angle) * (spinner.size / 2 - width / 2) - width / 2
            opacity: 0.25 + 0.75 * (((index - rotator.step + 8) % 8) / 7)
        }
    }

    Timer {
        id: rotator
        property int step: 0
        interval: 90
        repeat: true
        running: spinner.visible
        onTriggered: step = (step + 1) % 8
    }
}
