pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel

// Route "/favorites": the account's favourite live channels, movies and series, a row each with
// "Clear All". A live card plays at once; a poster opens its details without asking for the
// PIN (the user chose it as a favourite). The body follows FavoritesCubit: a spinner while it
// loads, "No favorites yet." with nothing listed. Sizes come from FavSizes by window width.
AppScreen {
    id: screen
    objectName: "favoritesScreen"

    readonly property FavoritesCubit favorites: AppRoot.favoritesCubit
    readonly property FavSizes sizes: sizeTable
    readonly property bool anyFavorite: favorites.live.count + favorites.movies.count + favorites.series.count > 0

    // Where the focus was in the body, so it comes back near there after a list reloads.
    property string _focusKind
    property int _focusIndex: -1

    FavSizes {
        id: sizeTable
        windowWidth: screen.width
    }

    Component.onCompleted: {
        // The home screen loads them; a screen opened otherwise must not show an empty page.
        if (favorites.status === FavoritesCubit.FavoritesInitial)
            favorites.load()
        else if (favorites.status === FavoritesCubit.FavoritesSuccess)
            screen.afterFrame(function() { screen._focusFirst() })
    }

    function _openMovie(row: int) {
        Router.pushNamed("/movie-details", { item: screen.favorites.movies.get(row), skipPin: true })
    }
    function _openSeries(row: int) {
        Router.pushNamed("/series-details", { item: screen.favorites.series.get(row), skipPin: true })
    }
    function _playLive(row: int) {
        LiveChannelPlayer.play(screen.favorites.live.get(row))
    }

    function _sections() {
        return [liveSection, movieSection, seriesSection]
    }
    // Up or down from `section` to the next one with favourites; the back button above the first.
    function _move(section: Item, step: int) {
        const sections = _sections()
        for (let i = sections.indexOf(section) + step; i >= 0 && i < sections.length; i += step) {
            if (sections[i].visible) {
                if (step > 0)
                    sections[i].clearAllButton.forceActiveFocus()
                else
                    sections[i].focusRow()
                return
            }
        }
        if (step < 0)
            backButton.forceActiveFocus()
    }
    function _focusFirst() {
        for (const section of _sections()) {
            if (section.visible) {
                section.focusRow()
                return
            }
        }
        backButton.forceActiveFocus()
    }
    // After a reload: the same place if it is still there, else the nearest that is.
    function _restoreFocus() {
        if (backButton.activeFocus)
            return
        const sections = _sections()
        let at = -1
        for (let i = 0; i < sections.length; ++i)
            if (sections[i].kind === screen._focusKind)
                at = i
        if (at >= 0) {
            // The same kind of control in the same or the next section that is left.
            for (let i = at; i < sections.length; ++i) {
                if (sections[i].visible) {
                    if (screen._focusIndex < 0) {
                        sections[i].clearAllButton.forceActiveFocus()
                    } else {
                        const list = sections[i].list
                        list.currentIndex = i === at ? Math.min(screen._focusIndex, list.count - 1) : 0
                        list.forceActiveFocus()
                    }
                    return
                }
            }
        }
        _focusFirst()
    }
    // Keeps the focused part of the body in view.
    function _reveal(item: Item) {
        const top = item.mapToItem(body, 0, 0).y
        const bottom = top + item.height
        if (top < flick.contentY)
            flick.contentY = top
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = bottom - flick.height
    }

    Connections {
        target: screen.favorites
        function onStateEmitted() {
            if (screen.favorites.status === FavoritesCubit.FavoritesSuccess)
                screen.afterFrame(function() {
                    if (!screen.Window.activeFocusItem || !screen.Window.activeFocusItem.visible
                            || screen.Window.activeFocusItem === screen)
                        screen._restoreFocus()
                })
        }
    }

    // Follows the focus inside the body.
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            if (!item || !screen.shown)
                return
            for (const section of screen._sections()) {
                if (section.clearAllButton === item) {
                    screen._focusKind = section.kind
                    screen._focusIndex = -1
                    screen._reveal(section)
                    return
                }
                if (section.list.currentItem && section.list.currentItem.activeFocus) {
                    screen._focusKind = section.kind
                    screen._focusIndex = section.list.currentIndex
                    screen._reveal(section)
                    return
                }
            }
        }
    }

    // ---- title bar -------------------------------------------------------------------------------
    Item {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 64
        BackButton {
            id: backButton
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            Keys.onDownPressed: function(event) { screen._focusFirst(); event.accepted = true }
        }
        Text {
            objectName: "favoritesTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Favorites"
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: screen.sizes.sectionTitleSize * 0.8
            font.bold: true
        }
    }

    // ---- body ------------------------------------------------------------------------------------
    Spinner {
        objectName: "favoritesSpinner"
        anchors.centerIn: parent
        visible: screen.favorites.status === FavoritesCubit.FavoritesLoading
    }

    Text {
        objectName: "noFavorites"
        anchors.centerIn: parent
        visible: screen.favorites.status === FavoritesCubit.FavoritesSuccess && !screen.anyFavorite
        text: "No favorites yet."
        color: AppTheme.textSecondary
        font: AppTheme.titleMedium
    }

    Flickable {
        id: flick
        objectName: "favoritesBody"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: ScreenSize.safeMarginH
        anchors.rightMargin: ScreenSize.safeMarginH
        anchors.bottomMargin: ScreenSize.safeMarginV
        visible: screen.favorites.status === FavoritesCubit.FavoritesSuccess && screen.anyFavorite
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Behavior on contentY { NumberAnimation { duration: 150 } }

        Column {
            id: body
            width: flick.width

            FavoritesSection {
                id: liveSection
                objectName: "liveSection"
                width: body.width
                title: "Live Channels"
                kind: "live"
                items: screen.favorites.live
                sizes: screen.sizes
                cardWidth: screen.sizes.liveCardWidth
                rowHeight: screen.sizes.liveRowHeight
                gapBelow: screen.sizes.sectionGap
                card: liveCard
                onClearRequested: screen.favorites.clearLiveItems()
                onLeaveUp: screen._move(liveSection, -1)
                onLeaveDown: screen._move(liveSection, 1)
            }
            FavoritesSection {
                id: movieSection
                objectName: "movieSection"
                width: body.width
                title: "Movies"
                kind: "movie"
                items: screen.favorites.movies
                sizes: screen.sizes
                cardWidth: screen.sizes.movieCardWidth
                rowHeight: screen.sizes.movieRowHeight
                card: movieCard
                onClearRequested: screen.favorites.clearMovieItems()
                onLeaveUp: screen._move(movieSection, -1)
                onLeaveDown: screen._move(movieSection, 1)
            }
            FavoritesSection {
                id: seriesSection
                objectName: "seriesSection"
                width: body.width
                title: "Series"
                kind: "series"
                items: screen.favorites.series
                sizes: screen.sizes
                cardWidth: screen.sizes.seriesCardWidth
                rowHeight: screen.sizes.seriesRowHeight
                gapAbove: screen.sizes.sectionGap
                card: seriesCard
                onClearRequested: screen.favorites.clearSeriesItems()
                onLeaveUp: screen._move(seriesSection, -1)
                onLeaveDown: screen._move(seriesSection, 1)
            }
        }
    }

    // ---- cards -----------------------------------------------------------------------------------
    Component {
        id: liveCard
        FocusScope {
            id: cell
            required property int index
            // Absent in a stored channel without them.
            required property var name
            required property var icon
            objectName: "favoriteLive_" + index
            y: liveSection.cardInset
            width: screen.sizes.liveCardWidth
            height: screen.sizes.liveRowHeight
            focus: ListView.isCurrentItem
            CardLiveItem {
                anchors.fill: parent
                focus: true
                name: cell.name ?? ""
                logo: cell.icon ?? ""
                onActivated: {
                    liveSection.list.currentIndex = cell.index
                    screen._playLive(cell.index)
                }
            }
        }
    }
    Component {
        id: movieCard
        FavoritePosterCard {
            required property int index
            required property var icon
            objectName: "favoriteMovie_" + index
            source: icon ?? ""
            y: movieSection.cardInset
            width: screen.sizes.movieCardWidth
            height: screen.sizes.movieRowHeight
            focus: ListView.isCurrentItem
            onActivated: {
                movieSection.list.currentIndex = index
                screen._openMovie(index)
            }
        }
    }
    Component {
        id: seriesCard
        FavoritePosterCard {
            required property int index
            required property var icon
            objectName: "favoriteSeries_" + index
            source: icon ?? ""
            y: seriesSection.cardInset
            width: screen.sizes.seriesCardWidth
            height: screen.sizes.seriesRowHeight
            focus: ListView.isCurrentItem
            onActivated: {
                seriesSection.list.currentIndex = index
                screen._openSeries(index)
            }
        }
    }
}
