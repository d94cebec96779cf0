pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel.Player

// The desktop's picture-in-picture: a small frameless window above all others that shows the
// player's engine as it plays (its picture moves here, nothing is reopened). Dragged anywhere to
// move it, by its lower-right corner to resize it; play/pause, and a button back to the full
// player. Closing it hands the picture back. While it is open the application runs on even when
// its main window is closed, until this one is closed too.
Window {
    id: mini
    objectName: "miniPlayerWindow"

    required property PlayerEngine engine

    signal backRequested()

    width: 400
    height: 225
    minimumWidth: 240
    minimumHeight: 135
    visible: true
    color: "black"
    title: "Tessel Player"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint

    readonly property real _u: Math.max(0.6, Math.min(width / 400, height / 225))

    MpvVideo {
        objectName: "miniVideo"
        anchors.fill: parent
        engine: mini.engine
        pictureMode: MpvVideo.Original
    }

    // Moving: a press anywhere but the buttons and the corner starts the system's move.
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        onPressed: mini.startSystemMove()
    }

    FocusScope {
        id: controls
        anchors.fill: parent
        focus: true
        // Shown under the pointer, or while the window has the keyboard; always there for keys.
        opacity: hover.containsMouse || mini.active ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }

        // Keyboard and remote: Space toggles, Escape or Back returns to the full player.
        Keys.onPressed: function(event) {
            if (event.isAutoRepeat)
                return
            if (event.key === Qt.Key_Space || event.key === Qt.Key_MediaTogglePlayPause) {
                event.accepted = true
                if (mini.engine)
                    mini.engine.togglePlayPause()
            } else if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                event.accepted = true
                mini.backRequested()
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 56 * mini._u
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: AppTheme.alpha(AppTheme.scrim, 0.8) }
            }
        }

        Row {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 8 * mini._u
            spacing: 6 * mini._u
            PlayerControlButton {
                id: playPause
                objectName: "miniPlayPause"
                focus: true
                unit: mini._u
                icon: mini.engine && mini.engine.paused ? "play_arrow" : "pause"
                onActivated: if (mini.engine) mini.engine.togglePlayPause()
                KeyNavigation.right: backButton
            }
            PlayerControlButton {
                id: backButton
                objectName: "miniBack"
                unit: mini._u
                icon: "open_in_full"
                onActivated: mini.backRequested()
                KeyNavigation.left: playPause
            }
        }
    }

    // Resizing from the lower-right corner.
    Rectangle {
        objectName: "miniResizeCorner"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 18 * mini._u
        height: width
        color: "transparent"
        Text {
            anchors.centerIn: parent
            text: "drag_indicator"
            visible: hover.containsMouse
            color: AppTheme.alpha(AppTheme.veil, 0.7)
            font.family: AppTheme.iconFamily
            font.pixelSize: 14 * mini._u
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SizeFDiagCursor
            onPressed: mini.startSystemResize(Qt.RightEdge | Qt.BottomEdge)
        }
    }
}
