pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel.Player
import Tessel

// One tile of the multi-view grid: the tile's video once it has a channel, an add sign while
// it is empty, and what went wrong when its stream failed. Activation (click, Return, Space or
// Select) is the screen's to decide.
Item {
    id: tileView

    required property MultiViewTile tile
    // "Tap to add channel" under the add sign.
    property bool showHint: false

    signal activated()

    activeFocusOnTab: true

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (!event.isAutoRepeat)
                tileView.activated()
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        anchors.margins: 2
        color: "black"
        clip: true

        MpvVideo {
            objectName: "tileVideo"
            anchors.fill: parent
            visible: tileView.tile.filled
            engine: tileView.tile.player
            pictureMode: MpvVideo.Zoom
        }

        MouseArea {
            anchors.fill: parent
            onClicked: tileView.activated()
        }

        Column {
            objectName: "tileEmpty"
            anchors.centerIn: parent
            visible: !tileView.tile.filled
            spacing: 8

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "add_circle_outline"
                color: AppTheme.alpha(AppTheme.veil, 0.6)
                font.family: AppTheme.iconFamily
                font.pixelSize: 64 * AppTheme.layoutScale
            }
            Text {
                objectName: "tileHint"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: tileView.showHint
                text: "Tap to add channel"
                color: AppTheme.textSecondary
                font: AppTheme.bodyLarge
            }
        }

        Spinner {
            anchors.centerIn: parent
            visible: tileView.tile.status === MultiViewTile.Opening
        }

        // A stream that stalled or dropped after it played leaves its last picture: the
        // message stands on a veil over it.
        Rectangle {
            anchors.fill: parent
            visible: failure.visible && tileView.tile.filled
            color: AppTheme.alpha(AppTheme.scrim, 0.6)
        }

        Column {
            id: failure
            objectName: "tileFailure"
            anchors.centerIn: parent
            width: parent.width - 32
            visible: tileView.tile.message.length > 0
            spacing: 8

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: {
                    switch (tileView.tile.status) {
                    case MultiViewTile.Refused: return "block"
                    case MultiViewTile.Stalled: return "hourglass_empty"
                    case MultiViewTile.Dropped: return "link_off"
                    default: return "error_outline"
                    }
                }
                color: AppTheme.error
                font.family: AppTheme.iconFamily
                font.pixelSize: 40 * AppTheme.layoutScale
            }
            Text {
                objectName: "tileMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: tileView.tile.message
                color: AppTheme.text
                font: AppTheme.titleMedium
            }
        }

        Rectangle {
            objectName: "audioBadge"
            visible: tileView.tile.filled
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 10
            width: 36
            height: 36
            radius: 18
            color: AppTheme.alpha(AppTheme.scrim, 0.6)

            Text {
                objectName: "audioIcon"
                anchors.centerIn: parent
                text: tileView.tile.audible ? "volume_up" : "volume_off"
                color: tileView.tile.audible ? AppTheme.primary : "white"
                font.family: AppTheme.iconFamily
                font.pixelSize: 20
            }
        }

        Text {
            objectName: "tileName"
            visible: tileView.tile.filled
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            text: tileView.tile.channelName
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font: AppTheme.titleLarge
            style: Text.Raised
            styleColor: "black"
        }
    }

    Rectangle {
        objectName: "tileBorder"
        anchors.fill: face
        color: "transparent"
        border.width: tileView.activeFocus ? 3 : tileView.tile.audible ? 2 : 1
        border.color: tileView.activeFocus ? "white"
                                           : tileView.tile.audible ? AppTheme.primary : AppTheme.alpha(AppTheme.veil, 0.15)
    }
}
