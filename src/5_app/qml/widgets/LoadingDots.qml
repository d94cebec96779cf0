pragma ComponentBehavior: Bound
import QtQuick

// Three dots that pulse in turn (the splash screen's progress indicator).
Row {
    id: dots
    objectName: "progressIndicator"
    property color color: "white"
    property real dotSize: 12
    spacing: dotSize * 0.8

    Repeater {
        model: 3
        Rectangle {
            id: dot
            required property int index
            width: dots.dotSize
            height: dots.dotSize
            radius: dots.dotSize / 2
            color: dots.color

            SequentialAnimation on opacity {
                running: dots.visible
                loops: Animation.Infinite
                PauseAnimation { duration: dot.index * 160 }
                NumberAnimation { from: 0.3; to: 1; duration: 320 }
                NumberAnimation { to: 0.3; duration: 320 }
                PauseAnimation { duration: (2 - dot.index) * 160 }
            }
        }
    }
}
