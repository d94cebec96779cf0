pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// The heart in the corner of a movie or series poster: filled and blue for a favourite.
//   type        FavoriteItemType.Movie or FavoriteItemType.Series
//   item        the catalogueItem it stands for
//   isFavorite  decided by the caller (e.g. a grid model's isFavorite role)
//   compact     smaller disc and heart
// A click or tap toggles it; it takes no focus (remote users use the pages' "Add To List").
Item {
    id: heart
    objectName: "favoriteHeart"

    property int type: FavoriteItemType.Movie
    property catalogueItem item
    property bool isFavorite: false
    property bool compact: false

    implicitWidth: icon.implicitWidth + 2 * (compact ? 4 : 6)
    implicitHeight: implicitWidth

    function toggle() {
        const toggler = togglerComponent.createObject(heart, {
            favoritesCubit: AppRoot.favoritesCubit, type: heart.type, item: heart.item
        }) as FavoriteToggle
        const added = toggler.toggle(heart.isFavorite)
        toggler.destroy()
        if (added)
            MessageBars.show("Favorites", "Added to favorites", VodPalette.noticeGreen, 1000)
        else
            MessageBars.show("Favorites", "Removed from favorites", VodPalette.noticeGrey, 1000)
    }

    // Made for a click only: a grid scrolled by a held key makes a heart for every poster it
    // passes, and a toggle that follows the favourites holder costs each of them.
    Component {
        id: togglerComponent
        FavoriteToggle {}
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: AppTheme.alpha("black", 0.54)
    }
    Text {
        id: icon
        anchors.centerIn: parent
        text: heart.isFavorite ? "favorite" : "favorite_border"
        color: heart.isFavorite ? AppTheme.primary : AppTheme.alpha("white", 0.7)
        font.family: AppTheme.iconFamily
        font.pixelSize: heart.compact ? 14 : 18
    }
    MouseArea {
        objectName: "favoriteHeartArea"
        anchors.fill: parent
        onClicked: heart.toggle()
    }
}
