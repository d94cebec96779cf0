pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel.Core

// A section panel's header: the icon in a tinted square, the title and a one-line description.
RowLayout {
    id: header

    required property string icon
    required property string title
    required property string description

    spacing: 14

    Rectangle {
        implicitWidth: 44
        implicitHeight: 44
        radius: 12
        color: AppTheme.alpha(AppTheme.primary, 0.18)
        Text {
            anchors.centerIn: parent
            text: header.icon
            color: AppTheme.focus
            font.family: AppTheme.iconFamily
            font.pixelSize: 24
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            objectName: "headerTitle"
            Layout.fillWidth: true
            text: header.title
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.titleLarge.pixelSize
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: header.description
            color: AppTheme.textSecondary
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyMedium.pixelSize
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
