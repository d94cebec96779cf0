pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// Draws the current message bar (see MessageBars) at the bottom of the shell.
Item {
    id: host
    objectName: "messageBarHost"

    Rectangle {
        id: bar
        objectName: "messageBar"
        readonly property bool shown: MessageBars.shown
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: shown ? 24 : -height
        width: Math.min(host.width - 32, MessageBars.preferredWidth > 0 ? MessageBars.preferredWidth : 720)
        height: column.implicitHeight + 28
        radius: 12
        color: MessageBars.color
        border.width: 1
        border.color: AppTheme.alpha(AppTheme.veil, 0.08)
        opacity: shown ? 1 : 0
        visible: opacity > 0

        Behavior on opacity { NumberAnimation { duration: 180 } }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

        Text {
            id: icon
            objectName: "messageBarIcon"
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            visible: MessageBars.icon.length > 0
            text: MessageBars.icon
            color: AppTheme.text
            font.family: AppTheme.iconFamily
            font.pixelSize: 20
        }

        Column {
            id: column
            anchors.left: icon.visible ? icon.right : parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: icon.visible ? 12 : 18
            anchors.rightMargin: 18
            spacing: 4

            Label {
                objectName: "messageBarTitle"
                width: parent.width
                visible: text.length > 0
                text: MessageBars.title
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: 17
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            Label {
                objectName: "messageBarText"
                width: parent.width
                text: MessageBars.text
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: 15
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: MessageBars.hide()
        }
    }
}
