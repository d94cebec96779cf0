pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel
import Tessel.Core

// Route "/home": the hub after login. A title bar with the clock and the Search, Account,
// Settings and Reload Data buttons; six tiles (Live TV, Movies, Series, Catch Up, Multi-View,
// Favorites) inside the TV-safe margins, two rows of three in landscape (Live TV focused) or a
// scrolling column in portrait (nothing focused until an arrow is pressed); the account footer.
// Opening it starts the category, favourites and recents loads; after the first frame it
// runs the update check and then the first-login PIN notice. Counts, footer texts, the layout
// rule and whether the notice is due come from HomeScreenModel.
AppScreen {
    id: screen
    objectName: "homeScreen"

    readonly property bool portrait: home.isPortrait(ScreenSize.width, ScreenSize.height)

    HomeScreenModel {
        id: home
        authBloc: AppRoot.authBloc
        liveCatyBloc: AppRoot.liveCatyBloc
        movieCatyBloc: AppRoot.movieCatyBloc
        seriesCatyBloc: AppRoot.seriesCatyBloc
        favoritesCubit: AppRoot.favoritesCubit
        recentChannelsCubit: AppRoot.recentChannelsCubit
        objectName: "homeScreenModel"
    }
    Connections {
        target: home
        function onFirstLoginNoticeDecided(due: bool) {
            if (due && screen.shown)
                pinNotice.open()
        }
    }

    // The notice is modal over the whole window: it goes with the screen, never over the next.
    onShownChanged: if (!shown) pinNotice.close()

    Component.onCompleted: {
        home.open()
        screen.afterFrame(function() {
            screen._checkForUpdates()
            home.checkFirstLoginNotice()
        })
    }

    // The update check (quiet when up to date), first after the first frame and before the PIN
    // notice.
    function _checkForUpdates() {
        updateChecker.check(false)
    }

    // Catch-up and multi-view are pushed as screens without a route name.
    function _openCatchUp() {
        Router.pushScreen("screens/live/CatchUpChannelsScreen.qml")
    }
    function _openMultiView() {
        Router.pushScreen("screens/live/MultiViewScreen.qml")
    }

    function _reloadData() {
        MessageBars.showWithIcon("refresh", "Reloading data...", 300, 2000)
        // The loads follow the bar, also when another screen has opened meanwhile.
        Defer.after(screen, 2000, function() { home.reloadCategories() })
        // A playlist account also downloads its playlist again, in the background.
        PlaylistCatalogue.refresh()
    }

    // Where tile `slot` (0 to 5, reading order) lies inside the tile area.
    function _tileRect(slot: int): rect {
        const w = tiles.width
        if (screen.portrait) {
            const half = (w - 12) / 2
            switch (slot) {
            case 0: return Qt.rect(0, 0, w, 120)
            case 1: return Qt.rect(0, 132, w, 120)
            case 2: return Qt.rect(0, 264, w, 120)
            case 3: return Qt.rect(0, 396, half, 100)
            case 4: return Qt.rect(half + 12, 396, half, 100)
            default: return Qt.rect(0, 508, w, 80)
            }
        }
        const tileWidth = (w - 32) / 3
        const tileHeight = (tiles.height - 16) / 2
        return Qt.rect((slot % 3) * (tileWidth + 16), Math.floor(slot / 3) * (tileHeight + 16), tileWidth, tileHeight)
    }

    AppBarWelcome {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        onSearchRequested: Router.pushNamed("/search")
        onAccountRequested: Router.pushNamed("/account-profile")
        onSettingsRequested: Router.pushNamed("/settings")
        onReloadRequested: screen._reloadData()
    }

    FormFlickable {
        id: flick
        objectName: "tileArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: footer.top
        interactive: screen.portrait
        contentWidth: width
        contentHeight: screen.portrait ? tiles.height + 2 * ScreenSize.safeMarginV : height

        Item {
            id: tiles
            objectName: "tiles"
            x: ScreenSize.safeMarginH
            y: ScreenSize.safeMarginV
            width: flick.width - 2 * ScreenSize.safeMarginH
            // Portrait: the tiles, then 24, a divider, 24 and 50 of empty space.
            height: screen.portrait ? 508 + 80 + 24 + 1 + 24 + 50 : flick.height - 2 * ScreenSize.safeMarginV

            HomeTile {
                id: liveTile
                objectName: "liveTvTile"
                readonly property rect place: screen._tileRect(0)
                x: place.x; y: place.y; width: place.width; height: place.height
                title: "Live TV"
                icon: "live_tv"
                countLine: home.liveCountLine
                autofocus: !screen.portrait
                onActivated: Router.pushNamed("/live-tv")
            }
            HomeTile {
                objectName: "moviesTile"
                readonly property rect place: screen._tileRect(1)
                x: place.x; y: place.y; width: place.width; height: place.height
                title: "Movies"
                icon: "local_movies"
                countLine: home.movieCountLine
                onActivated: Router.pushNamed("/movies")
            }
            HomeTile {
                objectName: "seriesTile"
                readonly property rect place: screen._tileRect(2)
                x: place.x; y: place.y; width: place.width; height: place.height
                title: "Series"
                icon: "layers"
                countLine: home.seriesCountLine
                onActivated: Router.pushNamed("/series")
            }
            HomeTile {
                objectName: "catchUpTile"
                readonly property rect place: screen._tileRect(3)
                x: place.x; y: place.y; width: place.width; height: place.height
                title: "Catch Up"
                icon: "history"
                onActivated: screen._openCatchUp()
            }
            HomeTile {
                objectName: "multiViewTile"
                readonly property rect place: screen._tileRect(4)
                x: place.x; y: place.y; width: place.width; height: place.height
                title: "Multi-View"
                icon: "grid_view"
                onActivated: screen._openMultiView()
            }
            HomeTile {
                objectName: "favoritesTile"
                readonly property rect place: screen._tileRect(5)
                x: place.x; y: place.y; width: place.width; height: place.height
                title: "Favorites"
                icon: "favorite_border"
                onActivated: Router.pushNamed("/favorites")
            }

            Rectangle {
                objectName: "portraitDivider"
                visible: screen.portrait
                x: 0
                y: 508 + 80 + 24
                width: tiles.width
                height: 1
                color: AppTheme.alpha(AppTheme.veil, 0.12)
            }
        }
    }

    Rectangle {
        id: footer
        objectName: "accountFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.max(expiration.implicitHeight, username.implicitHeight) + 24
        color: AppTheme.alpha(AppTheme.surface, 0.7)

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: AppTheme.cardBorder
        }
        Label {
            id: expiration
            objectName: "expirationText"
            anchors.left: parent.left
            anchors.leftMargin: ScreenSize.safeMarginH
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, (footer.width - 2 * ScreenSize.safeMarginH) / 2 - 8)
            text: home.expirationText
            color: AppTheme.textSecondary
            font: AppTheme.bodyMedium
            elide: Text.ElideRight
        }
        // A playlist account's "last updated", a refresh's progress or why it failed.
        Label {
            objectName: "playlistStatusText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, footer.width / 3)
            visible: text.length > 0
            text: PlaylistCatalogue.statusText
            color: AppTheme.textSecondary
            font: AppTheme.bodyMedium
            elide: Text.ElideRight
        }
        Label {
            id: username
            objectName: "usernameText"
            anchors.right: parent.right
            anchors.rightMargin: ScreenSize.safeMarginH
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, (footer.width - 2 * ScreenSize.safeMarginH) / 2 - 8)
            horizontalAlignment: Text.AlignRight
            text: home.usernameText
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyMedium.pixelSize
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
    }

    UpdateChecker {
        id: updateChecker
    }

    PinNoticeDialog {
        id: pinNotice
        pinText: home.pinNoticeText
    }
}
