pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// The "Add To List" / "My List" toggle of the movie and series pages.
//   type     FavoriteItemType.Movie or FavoriteItemType.Series
//   item     the catalogueItem (a ChannelMovie or ChannelSerie, as CatalogueListModel.get gives it)
//   compact  smaller type and insets
// It follows the favourites holder; activating it adds or removes the item and says so.
FocusableCard {
    id: button
    objectName: "favoriteButton"

    property int type: FavoriteItemType.Movie
    property catalogueItem item
    property bool compact: false
    readonly property bool listed: toggle.listed

    focusScale: 1.05
    implicitWidth: row.implicitWidth + 2 * (compact ? 12 : 16)
    implicitHeight: row.implicitHeight + 2 * (compact ? 6 : 8)

    onActivated: {
        if (toggle.toggle(button.listed))
            MessageBars.show("Added", "Added to My List", VodPalette.noticeDark, 1000)
        else
            MessageBars.show("Removed", "Removed from My List", VodPalette.noticeDark, 1000)
    }

    FavoriteToggle {
        id: toggle
        favoritesCubit: AppRoot.favoritesCubit
        type: button.type
        item: button.item
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: button.listed ? "white" : AppTheme.alpha("white", 0.1)
        border.width: 1
        border.color: AppTheme.alpha("white", 0.3)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: button.compact ? 4 : 6

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.listed ? "check" : "add"
                color: button.listed ? "black" : "white"
                font.family: AppTheme.iconFamily
                font.pixelSize: button.compact ? 16 : 20
            }
            Text {
                objectName: "favoriteButtonText"
                anchors.verticalCenter: parent.verticalCenter
                text: button.listed ? "My List" : "Add To List"
                color: button.listed ? "black" : "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: button.compact ? 10 : 13
                font.bold: true
            }
        }
    }
}
