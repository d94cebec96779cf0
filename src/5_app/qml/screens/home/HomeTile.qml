pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel
import Tessel.Core

// One entry tile of the home screen: the icon, the title and, for the catalogue tiles, a count
// line, centred on the card surface. activated() runs the tile's action.
FocusableCard {
    id: tile

    required property string title
    required property string icon
    // Empty for the tiles without one.
    property string countLine

    focusScale: 1.05

    DecorCard {
        anchors.fill: parent
        color: tile.activeFocus ? AppTheme.alpha(AppTheme.primary, 0.22) : AppTheme.surface

        Column {
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 6

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.icon
                color: tile.activeFocus ? AppTheme.focus : AppTheme.text
                font.family: AppTheme.iconFamily
                font.pixelSize: 40
            }
            Label {
                objectName: "tileTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: tile.title
                color: AppTheme.text
                font: AppTheme.titleLarge
                elide: Text.ElideRight
            }
            Label {
                objectName: "tileCount"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: tile.countLine.length > 0
                text: tile.countLine
                color: AppTheme.textSecondary
                font: AppTheme.bodyMedium
                elide: Text.ElideRight
            }
        }
    }
}
