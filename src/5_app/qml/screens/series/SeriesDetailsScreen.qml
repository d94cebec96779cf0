pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tessel.Core
import Tessel

// "/series-details": the series page, a header (backdrop, title, badges, plot, "Play S1:E1",
// resume, the favourite toggle, cast and genres) over the episodes of one season. Its argument
// is the series as a catalogueItem, or {item: <catalogueItem>, skipPin: true} from the
// favourites screen (the browsers ask for the PIN before they open the page). Decisions live in
// SeriesDetailsPage.
AppScreen {
    id: screen
    objectName: "seriesDetailsScreen"

    readonly property bool compact: ScreenSize.compact
    readonly property SeriesDetailsPage page: pageObject
    readonly property bool signedIn: AppRoot.authBloc.status === AuthBloc.AuthSuccess
    readonly property real headerHeight: height * (compact ? (width > height ? 0.9 : 0.55) : 0.65)
    readonly property real sideInset: compact ? 16 : 32
    // The dim "Cast: " and "Genres: " labels inside their styled lines.
    readonly property string labelColor: "" + AppTheme.alpha("white", 0.38)

    function _plain(text: string): string {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;")
    }

    SeriesDetailsPage {
        id: pageObject
        item: screen.routeArgument !== undefined && screen.routeArgument !== null
              && screen.routeArgument.item !== undefined ? screen.routeArgument.item : screen.routeArgument
        watchingCubit: AppRoot.watchingCubit
        onNotice: function(text) {
            if (screen.shown)
                MessageBars.show("", text, AppTheme.error, 3000)
        }
    }

    Component.onCompleted: screen.page.start()

    Rectangle {
        anchors.fill: parent
        color: VodPalette.seriesPage
    }

    LoadingDots {
        objectName: "loadingDots"
        anchors.centerIn: parent
        visible: screen.page.loading
        color: AppTheme.primary
        dotSize: 16
    }

    // One scrolling page: the header, the episodes header and the episode rows.
    Flickable {
        id: pageList
        objectName: "pageFlick"
        anchors.fill: parent
        visible: !screen.page.loading
        clip: true
        contentWidth: width
        contentHeight: pageColumn.height
        boundsBehavior: Flickable.StopAtBounds

        // Brings a focused row into view.
        function reveal(item: Item) {
            const top = item.mapToItem(pageColumn, 0, 0).y
            if (top < pageList.contentY)
                pageList.contentY = Math.max(0, top - 16)
            else if (top + item.height > pageList.contentY + pageList.height)
                pageList.contentY = Math.min(pageColumn.height - pageList.height, top + item.height - pageList.height + 16)
        }

        Column {
            id: pageColumn
            width: pageList.width

            // ---- header ---------------------------------------------------------------------
            Item {
                id: hero
                width: parent.width
                height: screen.headerHeight
                clip: true

                readonly property var backdrops: screen.page.backdrops
                readonly property bool mosaic: backdrops.length >= 4 && !screen.compact

                NetImage {
                    anchors.fill: parent
                    visible: !hero.mosaic
                    source: hero.backdrops.length > 0 ? hero.backdrops[0] : screen.page.cover
                    fillMode: Image.PreserveAspectCrop
                    fallbackIcon: "movie"
                }
                Row {
                    objectName: "backdropMosaic"
                    visible: hero.mosaic
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    width: screen.width * 0.58
                    spacing: 2
                    Repeater {
                        // The tiles of each column, by candidate position (i modulo the count).
                        model: [[0, 1], [2, 3, 4], [5, 6]]
                        Column {
                            id: mosaicColumn
                            required property var modelData
                            required property int index
                            width: (parent.width - 4) / 3
                            height: parent.height
                            spacing: 2
                            Repeater {
                                model: mosaicColumn.modelData
                                Rectangle {
                                    id: tile
                                    required property int modelData
                                    required property int index
                                    width: mosaicColumn.width
                                    height: (mosaicColumn.height - 2 * (mosaicColumn.modelData.length - 1)) / mosaicColumn.modelData.length
                                    color: VodPalette.backdropPlaceholder
                                    clip: true
                                    NetImage {
                                        anchors.fill: parent
                                        source: hero.backdrops.length > 0 ? hero.backdrops[tile.modelData % 6 % hero.backdrops.length] : ""
                                        fillMode: Image.PreserveAspectCrop
                                        fallbackIcon: ""
                                    }
                                    Rectangle {
                                        anchors.fill: parent
                                        color: AppTheme.alpha("black", mosaicColumn.index < 2 ? 0.15 : (tile.index === 0 ? 0.35 : 0.45))
                                    }
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: VodPalette.seriesPage }
                        GradientStop { position: 0.3; color: AppTheme.alpha(VodPalette.seriesPage, 0.92) }
                        GradientStop { position: 0.5; color: AppTheme.alpha(VodPalette.seriesPage, 0.4) }
                        GradientStop { position: 0.75; color: "transparent" }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0.4; color: "transparent" }
                        GradientStop { position: 0.75; color: AppTheme.alpha(VodPalette.seriesPage, 0.7) }
                        GradientStop { position: 1.0; color: VodPalette.seriesPage }
                    }
                }

                FocusableCard {
                    id: backButton
                    objectName: "detailsBack"
                    x: ScreenSize.safeMarginH + 16
                    y: ScreenSize.safeMarginV + 12
                    width: 40
                    height: 40
                    focusScale: 1.1
                    onActivated: Router.back()
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: AppTheme.alpha("black", 0.5)
                        border.width: 1
                        border.color: AppTheme.alpha("white", 0.24)
                        Text {
                            anchors.centerIn: parent
                            text: "arrow_back"
                            color: "white"
                            font.family: AppTheme.iconFamily
                            font.pixelSize: 18
                        }
                    }
                }

                // The poster at the right.
                Item {
                    anchors.right: parent.right
                    anchors.rightMargin: screen.compact ? 60 : 80
                    anchors.top: parent.top
                    anchors.topMargin: screen.compact ? ScreenSize.safeMarginV + 64 : 40
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: screen.compact ? 16 : 24
                    width: screen.width * (screen.compact ? 0.28 : 0.22)
                    Rectangle {
                        anchors.right: parent.right
                        height: Math.min(parent.height, parent.width / 0.68)
                        width: height * 0.68
                        radius: 12
                        color: VodPalette.seriesPlaceholder
                        clip: true
                        NetImage {
                            anchors.fill: parent
                            source: screen.page.cover
                            fillMode: Image.PreserveAspectCrop
                            fallbackIcon: "movie"
                        }
                    }
                }

                Column {
                    id: textBlock
                    anchors.left: parent.left
                    anchors.leftMargin: ScreenSize.safeMarginH + (screen.compact ? 16 : 32)
                    anchors.right: parent.right
                    anchors.rightMargin: screen.width * (screen.compact ? 0.28 : 0.40) + (screen.compact ? 24 : 0)
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: screen.compact ? 16 : 24
                    spacing: 0

                    Text {
                        objectName: "seriesTitle"
                        width: parent.width
                        text: screen.page.title
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: screen.compact ? 20 : 42
                        font.bold: true
                        lineHeight: 1.15
                        style: Text.Raised
                        styleColor: AppTheme.alpha("black", 0.4)
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Item { width: 1; height: screen.compact ? 16 : 12 }
                    Flow {
                        objectName: "metaBadges"
                        width: parent.width
                        spacing: 8
                        Badge {
                            objectName: "matchBadge"
                            visible: screen.page.matchText.length > 0
                            text: screen.page.matchText
                            background: VodPalette.match
                            textColor: "white"
                        }
                        Text {
                            visible: screen.page.year.length > 0
                            text: screen.page.year
                            color: AppTheme.alpha("white", 0.7)
                            font.family: AppTheme.fontFamily
                            font.pixelSize: screen.compact ? 8 : 14
                        }
                        Text {
                            objectName: "seasonCount"
                            visible: screen.page.seasonCountText.length > 0
                            text: screen.page.seasonCountText
                            color: AppTheme.alpha("white", 0.7)
                            font.family: AppTheme.fontFamily
                            font.pixelSize: screen.compact ? 12 : 14
                        }
                        Badge {
                            text: "HD"
                            background: "transparent"
                            textColor: AppTheme.alpha("white", 0.7)
                            outlined: true
                        }
                    }
                    Item { width: 1; height: screen.compact ? 8 : 12 }
                    Text {
                        objectName: "seriesPlot"
                        width: parent.width
                        visible: screen.page.plot.length > 0
                        text: screen.page.plot
                        color: AppTheme.alpha("white", 0.8)
                        font.family: AppTheme.fontFamily
                        font.pixelSize: screen.compact ? 9 : 14
                        lineHeight: screen.compact ? 1.4 : 1.5
                        wrapMode: Text.Wrap
                        maximumLineCount: screen.compact ? 2 : 3
                        elide: Text.ElideRight
                    }
                    Item { width: 1; height: screen.compact ? (screen.page.plot.length > 0 ? 8 : 0) : 20 }
                    Flow {
                        width: parent.width
                        spacing: screen.compact ? 10 : 12
                        PlayButton {
                            id: playFirst
                            objectName: "playFirst"
                            visible: screen.signedIn && screen.page.hasFirstEpisode
                            label: "Play S1:E1"
                            compact: screen.compact
                            onActivated: screen.page.playFirst()
                        }
                        PlayButton {
                            objectName: "resumeButton"
                            visible: screen.signedIn && screen.page.resumeLabel.length > 0
                            autofocus: !playFirst.visible
                            label: screen.page.resumeLabel
                            compact: screen.compact
                            onActivated: screen.page.resume()
                        }
                        FavoriteButton {
                            type: FavoriteItemType.Series
                            item: screen.page.item
                            compact: screen.compact
                        }
                    }
                    Item { width: 1; height: screen.compact ? 6 : 14 }
                    Text {
                        objectName: "seriesCast"
                        width: parent.width
                        visible: screen.page.cast.length > 0
                        textFormat: Text.StyledText
                        text: "<font color='" + screen.labelColor + "'>Cast: </font>" + screen._plain(screen.page.cast)
                        color: AppTheme.alpha("white", 0.7)
                        font.family: AppTheme.fontFamily
                        font.pixelSize: screen.compact ? 11 : 13
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Item { width: 1; height: screen.page.cast.length > 0 && screen.page.genre.length > 0 ? 4 : 0 }
                    Text {
                        objectName: "seriesGenre"
                        width: parent.width
                        visible: screen.page.genre.length > 0
                        textFormat: Text.StyledText
                        text: "<font color='" + screen.labelColor + "'>Genres: </font>" + screen._plain(screen.page.genre)
                        color: AppTheme.alpha("white", 0.7)
                        font.family: AppTheme.fontFamily
                        font.pixelSize: screen.compact ? 9 : 13
                        wrapMode: Text.Wrap
                    }
                }
            }

            // ---- episodes header --------------------------------------------------------------
            Item {
                width: parent.width
                visible: screen.page.seasons.count > 0
                height: visible ? episodesTitle.implicitHeight + 16 : 0
                Text {
                    id: episodesTitle
                    anchors.left: parent.left
                    anchors.leftMargin: screen.sideInset
                    text: "Episodes"
                    color: "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: screen.compact ? 20 : 26
                    font.bold: true
                }
                FocusableCard {
                    id: seasonSelector
                    objectName: "seasonSelector"
                    visible: screen.page.seasons.count >= 2
                    anchors.right: parent.right
                    anchors.rightMargin: screen.sideInset + (screen.compact ? 50 : 16)
                    anchors.verticalCenter: episodesTitle.verticalCenter
                    width: seasonRow.implicitWidth + 20
                    height: seasonRow.implicitHeight + 10
                    focusScale: 1.03
                    onActivated: seasonPicker.open()
                    Rectangle {
                        anchors.fill: parent
                        radius: 6
                        color: VodPalette.seriesPlaceholder
                        border.width: 1
                        border.color: AppTheme.alpha("white", 0.24)
                        Row {
                            id: seasonRow
                            anchors.centerIn: parent
                            spacing: 4
                            Text {
                                objectName: "seasonLabel"
                                text: screen.page.selectedSeasonLabel
                                color: "white"
                                font.family: AppTheme.fontFamily
                                font.pixelSize: 14
                            }
                            Text {
                                text: "keyboard_arrow_down"
                                color: "white"
                                font.family: AppTheme.iconFamily
                                font.pixelSize: 18
                            }
                        }
                    }
                }
            }

            // ---- episode rows ------------------------------------------------------------------
            Repeater {
                model: screen.page.episodes
                delegate: FocusableCard {
                    id: row
                    required property int index
                    required property int number
                    required property string title
                    required property string durationText
                    required property string info

                    objectName: "episode_" + index
                    x: screen.sideInset
                    width: pageList.width - 2 * screen.sideInset
                    height: content.implicitHeight + (screen.compact ? 16 : 20)
                    focusScale: 1.01
                    onActiveFocusChanged: if (activeFocus) pageList.reveal(row)
                    onActivated: {
                        if (screen.signedIn)
                            screen.page.playEpisode(row.index)
                    }

                    RowLayout {
                        id: content
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: screen.compact ? 12 : 16
                        Text {
                            Layout.preferredWidth: screen.compact ? 28 : 36
                            horizontalAlignment: Text.AlignHCenter
                            text: row.number
                            color: AppTheme.alpha("white", 0.54)
                            font.family: AppTheme.fontFamily
                            font.weight: Font.Medium
                            font.pixelSize: screen.compact ? 16 : 20
                        }
                        Rectangle {
                            Layout.preferredWidth: screen.compact ? 100 : 130
                            Layout.preferredHeight: screen.compact ? 60 : 75
                            radius: 6
                            color: VodPalette.seriesPlaceholder
                            clip: true
                            NetImage {
                                anchors.fill: parent
                                source: screen.page.cover
                                fillMode: Image.PreserveAspectCrop
                                fallbackIcon: ""
                            }
                            Rectangle {
                                anchors.centerIn: parent
                                width: 32
                                height: 32
                                radius: 16
                                color: AppTheme.alpha("black", 0.5)
                                Text {
                                    anchors.centerIn: parent
                                    text: "play_arrow"
                                    color: "white"
                                    font.family: AppTheme.iconFamily
                                    font.pixelSize: 20
                                }
                            }
                        }
                        Column {
                            Layout.fillWidth: true
                            spacing: 4
                            Row {
                                width: parent.width
                                spacing: 8
                                Text {
                                    objectName: "episodeTitle"
                                    width: Math.min(implicitWidth, parent.width - durationLabel.implicitWidth - 8)
                                    text: row.title
                                    color: "white"
                                    font.family: AppTheme.fontFamily
                                    font.weight: Font.DemiBold
                                    font.pixelSize: screen.compact ? 13 : 15
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                Text {
                                    id: durationLabel
                                    visible: row.durationText.length > 0
                                    text: row.durationText
                                    color: AppTheme.alpha("white", 0.54)
                                    font.family: AppTheme.fontFamily
                                    font.pixelSize: screen.compact ? 11 : 13
                                }
                            }
                            Text {
                                width: parent.width
                                visible: row.info.length > 0
                                text: row.info
                                color: AppTheme.alpha("white", 0.54)
                                font.family: AppTheme.fontFamily
                                font.pixelSize: screen.compact ? 11 : 13
                                lineHeight: 1.4
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 40 }
        }
    }

    BottomSheet {
        id: seasonPicker
        objectName: "seasonPicker"
        ListView {
            id: seasonList
            width: parent ? parent.width : 0
            implicitHeight: Math.min(contentHeight, screen.height * 0.6)
            clip: true
            focus: true
            model: screen.page.seasons
            currentIndex: screen.page.selectedSeason
            delegate: FocusableCard {
                id: seasonRowItem
                required property int index
                required property string label
                required property bool current
                width: ListView.view.width
                height: 48
                focusScale: 1.02
                focus: ListView.isCurrentItem
                onActivated: {
                    screen.page.selectedSeason = seasonRowItem.index
                    seasonPicker.finish(seasonRowItem.index)
                }
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: seasonRowItem.label
                    color: seasonRowItem.current ? AppTheme.primary : "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 16
                    font.bold: seasonRowItem.current
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: seasonRowItem.current
                    text: "check"
                    color: AppTheme.primary
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 20
                }
            }
        }
    }
}
