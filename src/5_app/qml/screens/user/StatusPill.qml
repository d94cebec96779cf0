pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// The account status capsule: a 6-pixel dot and the text, green when active and red otherwise,
// on a 14 % tint of the same colour.
Rectangle {
    id: pill

    required property string text
    required property bool active
    readonly property color tone: active ? Qt.rgba(0.13, 0.77, 0.37, 1) : AppTheme.error

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: AppTheme.alpha(pill.tone, 0.14)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: pill.tone
        }
        Label {
            objectName: "pillText"
            text: pill.text
            color: pill.tone
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Bold
        }
    }
}
