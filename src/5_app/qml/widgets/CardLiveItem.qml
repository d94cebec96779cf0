pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// One channel card of the favourites grid: the logo fitted in the upper three quarters, the
// name in bold on one line in the lower quarter. activated() by click or an activation key.
FocusableCard {
    id: card

    required property string name
    required property string logo

    focusScale: 1.05

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: AppTheme.surface
        border.width: 1
        border.color: AppTheme.cardBorder
    }

    NetImage {
        objectName: "cardLogo"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        height: card.height * 0.75 - 10
        source: card.logo
    }

    Text {
        objectName: "cardName"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        height: card.height * 0.25
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        text: card.name
        color: AppTheme.text
        font.family: AppTheme.fontFamily
        font.bold: true
        font.pixelSize: Math.max(10, Math.min(16, card.height * 0.25 * 0.45))
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
