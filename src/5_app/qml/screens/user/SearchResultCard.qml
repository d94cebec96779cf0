pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel

// One search result: the logo, poster or cover covering a dark rounded box (empty when there is
// none or it fails), then the name on one line.
FocusableCard {
    id: card

    required property string name
    required property string icon

    focusScale: 1.05

    Rectangle {
        id: box
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: card.height - caption.height - 4
        radius: 8
        color: AppTheme.alpha("black", 0.45)
        clip: true
        NetImage {
            objectName: "resultImage"
            anchors.fill: parent
            source: card.icon
            fillMode: Image.PreserveAspectCrop
            fallbackIcon: ""
            busyIndicator: false
        }
    }
    Text {
        id: caption
        objectName: "resultName"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        text: card.name
        color: "white"
        font.family: AppTheme.fontFamily
        font.pixelSize: 12
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
