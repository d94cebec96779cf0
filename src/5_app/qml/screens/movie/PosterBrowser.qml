pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel

// The movie and series browsers ("/movies", "/series"): the title bar with the search, the
// category column (favourites first) and the poster grid. Decisions live in VodBrowser; this
// file lays the parts out, moves the focus and asks for the PIN.
AppScreen {
    id: screen

    // The series browser when true.
    property bool series: false

    readonly property bool compact: ScreenSize.compact
    readonly property VodBrowser browser: browserObject
    readonly property real gap: compact ? 8 : 16
    // The action waiting for the PIN dialog to go (it may leave the screen).
    property var _afterPin: null
    // A focused poster is drawn scaled, through shaders the graphics driver prepares on their
    // first frame (tens of milliseconds on a software renderer). The first poster is drawn a
    // hair scaled until its picture has been drawn, so that frame is not the first move into
    // the grid.
    property bool _postersWarmed: false
    function _posterDrawn() {
        if (!screen._postersWarmed)
            screen.afterFrame(function() { screen.afterFrame(function() { screen._postersWarmed = true }) })
    }

    VodBrowser {
        id: browserObject
        categoryLoader: screen.series ? AppRoot.seriesCatyBloc : AppRoot.movieCatyBloc
        channelsBloc: AppRoot.channelsBloc
        favoritesCubit: AppRoot.favoritesCubit
    }

    ParentalControlWidget {
        id: pinDialog
        onClosed: {
            const action = screen._afterPin
            screen._afterPin = null
            if (typeof action === "function")
                action()
        }
    }

    // Runs `action` when `access` allows it: at once, after a right PIN, or never.
    function _withAccess(access: int, action: var) {
        if (access === ParentalControl.Open) {
            action()
        } else if (access === ParentalControl.NeedsPin) {
            pinDialog.verify(ParentalControl.currentAccountId(), function() { screen._afterPin = action })
        }
    }

    function _activateCategory(categoryId: string) {
        _withAccess(screen.browser.categoryAccess(categoryId), function() { screen.browser.selectCategory(categoryId) })
    }

    function _activateItem(row: int) {
        const item = screen.browser.items.get(row)
        const route = screen.browser.detailsRoute
        _withAccess(screen.browser.itemAccess(row), function() { Router.pushNamed(route, item) })
    }

    function _focusGrid() {
        if (grid.count === 0)
            return false
        if (grid.currentIndex < 0 || grid.currentIndex >= grid.count)
            grid.currentIndex = 0
        grid.forceActiveFocus()
        return true
    }

    Component.onCompleted: {
        screen.browser.start()
        screen.afterFrame(function() { menu.focusSelected() })
    }

    Rectangle {
        anchors.fill: parent
        color: VodPalette.browserBackground
    }

    // The posters' darkening over their lower half (transparent at the middle, black at 80 % at
    // the bottom), one for all of them.
    Gradient {
        id: posterShade
        GradientStop { position: 0.0; color: "transparent" }
        GradientStop { position: 1.0; color: AppTheme.alpha("black", 0.8) }
    }

    AppBarLive {
        id: appBar
        objectName: "appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        onSearchEdited: function(text) { screen.browser.searchQuery = text }
    }

    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom

        Item {
            id: column
            width: ScreenSize.percentWidth(screen.compact ? 35 : 25)
            height: parent.height

            SideCategoryMenu {
                id: menu
                objectName: "categoryMenu"
                anchors.fill: parent
                anchors.margins: screen.compact ? 6 : 12
                visible: screen.browser.categoriesReady
                categories: screen.browser.categories
                selectedCategoryId: screen.browser.selectedCategoryId
                onCategorySelected: function(categoryId, categoryName) {
                    screen._activateCategory(categoryId)
                }
                Keys.onRightPressed: function(event) { event.accepted = screen._focusGrid() }
            }
        }

        Item {
            id: content
            objectName: "content"
            width: parent.width - column.width
            height: parent.height

            Spinner {
                anchors.centerIn: parent
                visible: screen.browser.content === VodBrowser.Loading
            }

            Text {
                objectName: "contentMessage"
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: screen.browser.content === VodBrowser.Message
                text: screen.browser.message
                color: AppTheme.textSecondary
                font.family: AppTheme.fontFamily
                font.pixelSize: screen.compact ? 14 : 18
            }

            GridView {
                id: grid
                objectName: "posterGrid"
                readonly property int columns: Math.max(1, ScreenSize.gridColumns)
                anchors.fill: parent
                anchors.margins: screen.gap
                visible: screen.browser.content === VodBrowser.Grid
                clip: true
                reuseItems: true
                // Whole pixels: a fraction could make the view fit one column fewer.
                cellWidth: Math.floor(width / columns)
                cellHeight: cellWidth / 0.65
                model: screen.browser.items
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0
                // A screen of posters above and below is ready before the focus gets there.
                cacheBuffer: cellHeight * 2

                Keys.onLeftPressed: function(event) {
                    if (grid.currentIndex % grid.columns === 0) {
                        menu.focusSelected()
                        event.accepted = true
                    } else {
                        event.accepted = false
                    }
                }
                Keys.onUpPressed: function(event) {
                    event.accepted = grid.currentIndex < grid.columns
                    if (event.accepted)
                        appBar.forceActiveFocus()
                }

                delegate: FocusableCard {
                    id: cell
                    required property int index
                    required property string name
                    required property string icon
                    required property string rating
                    required property string itemId
                    required property bool isFavorite
                    readonly property bool seriesBadge: screen.series

                    readonly property bool warming: index === 0 && !screen._postersWarmed
                    readonly property bool pictureDone: poster.status !== Image.Loading

                    objectName: "poster_" + itemId
                    width: grid.cellWidth - screen.gap
                    height: grid.cellHeight - screen.gap
                    focusScale: 1.05
                    restScale: warming ? 1.001 : 1
                    onPictureDoneChanged: if (warming && pictureDone) screen._posterDrawn()
                    Component.onCompleted: if (warming && pictureDone) screen._posterDrawn()
                    focus: GridView.isCurrentItem
                    onActivated: {
                        grid.currentIndex = index
                        screen._activateItem(index)
                    }

                    DecorCard {
                        anchors.fill: parent
                        NetImage {
                            id: poster
                            anchors.fill: parent
                            source: cell.icon
                            fillMode: Image.PreserveAspectCrop
                            fallbackIcon: "movie"
                            // The card's surface is the placeholder: a spinner made and dropped
                            // for every poster of every row the held key scrolls in kept the
                            // UI thread from its frames.
                            busyIndicator: false
                        }
                    }
                    // Over the lower half only: the upper half of the shade is transparent, and
                    // blending it cost the renderer a whole poster's pixels for nothing.
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: parent.height / 2
                        radius: 16
                        gradient: posterShade
                    }
                    // The rating: amber star and white text on black (series: black on amber).
                    Rectangle {
                        objectName: "ratingBadge"
                        visible: cell.rating.length > 0 && !(cell.seriesBadge && cell.rating === "0")
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: 6
                        width: star.implicitWidth + 2 + ratingText.implicitWidth + 10
                        height: Math.max(star.implicitHeight, ratingText.implicitHeight) + 4
                        radius: 6
                        color: cell.seriesBadge ? VodPalette.amber : AppTheme.alpha("black", 0.87)
                        // Anchored rather than in a Row: no positioner to run for every
                        // poster scrolled in.
                        Text {
                            id: star
                            anchors.left: parent.left
                            anchors.leftMargin: 5
                            anchors.verticalCenter: parent.verticalCenter
                            text: "star"
                            color: cell.seriesBadge ? "black" : VodPalette.amber
                            font.family: AppTheme.iconFamily
                            font.pixelSize: cell.seriesBadge ? (screen.compact ? 8 : 10) : 12
                        }
                        Text {
                            id: ratingText
                            anchors.left: star.right
                            anchors.leftMargin: 2
                            anchors.verticalCenter: parent.verticalCenter
                            text: cell.rating
                            color: cell.seriesBadge ? "black" : "white"
                            font.family: AppTheme.fontFamily
                            font.pixelSize: cell.seriesBadge ? (screen.compact ? 8 : 10) : 12
                            font.bold: true
                        }
                    }
                    FavoriteHeartIcon {
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.margins: 6
                        type: screen.series ? FavoriteItemType.Series : FavoriteItemType.Movie
                        item: screen.browser.items.get(cell.index)
                        isFavorite: cell.isFavorite
                        compact: screen.compact
                    }
                    Text {
                        objectName: "posterName"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        anchors.margins: 8
                        horizontalAlignment: Text.AlignHCenter
                        text: cell.name
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: screen.compact ? 10 : 13
                        font.bold: screen.series
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
