pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tessel.Core
import Tessel

// "/movie-details": the movie page. Its argument is the movie as a catalogueItem, or
// {item: <catalogueItem>, skipPin: true} from the favourites screen (the PIN is asked by the
// browsers before they open the page, so the page itself never asks). The texts, "Watch Now",
// "Resume from ..." and the continue-watching record live in MovieDetailsPage.
AppScreen {
    id: screen
    objectName: "movieDetailsScreen"

    readonly property bool compact: ScreenSize.compact
    readonly property MovieDetailsPage page: pageObject
    readonly property bool signedIn: AppRoot.authBloc.status === AuthBloc.AuthSuccess

    MovieDetailsPage {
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
        color: VodPalette.moviePage
    }
    NetImage {
        id: backdrop
        anchors.fill: parent
        source: screen.page.poster
        fillMode: Image.PreserveAspectCrop
        fallbackIcon: ""
    }
    Rectangle {
        anchors.fill: parent
        visible: backdrop.status === Image.Ready
        color: AppTheme.alpha("black", 0.54)
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.4; color: AppTheme.alpha(VodPalette.moviePage, 0.8) }
            GradientStop { position: 0.7; color: VodPalette.moviePage }
        }
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: AppTheme.alpha(VodPalette.moviePage, 0.9) }
            GradientStop { position: 0.5; color: "transparent" }
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: ScreenSize.safeMarginH
        anchors.rightMargin: ScreenSize.safeMarginH
        spacing: 0

        ColumnLayout {
            id: info
            Layout.fillHeight: true
            Layout.preferredWidth: screen.compact ? 2 : 4
            Layout.fillWidth: true
            Layout.leftMargin: ScreenSize.percentWidth(screen.compact ? 2 : 4)
            Layout.rightMargin: ScreenSize.percentWidth(screen.compact ? 2 : 4)
            Layout.topMargin: ScreenSize.percentHeight(screen.compact ? 4 : 6)
            Layout.bottomMargin: ScreenSize.percentHeight(screen.compact ? 4 : 6)
            spacing: 0

            FocusableCard {
                id: backButton
                objectName: "detailsBack"
                focusScale: 1.1
                implicitWidth: 44
                implicitHeight: 44
                onActivated: Router.back()
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: AppTheme.alpha("white", 0.1)
                    border.width: 1
                    border.color: AppTheme.alpha("white", 0.24)
                    Text {
                        anchors.centerIn: parent
                        text: "arrow_back"
                        color: "white"
                        font.family: AppTheme.iconFamily
                        font.pixelSize: 20
                    }
                }
            }
            Item { Layout.fillHeight: true }
            Text {
                objectName: "movieTitle"
                Layout.fillWidth: true
                text: screen.page.title
                color: "white"
                font: screen.compact ? AppTheme.headlineSmall : AppTheme.displaySmall
                lineHeight: 1.1
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item { implicitHeight: 16 }
            Flow {
                objectName: "metaRow"
                Layout.fillWidth: true
                spacing: screen.compact ? 8 : 16
                Rectangle {
                    visible: screen.page.rating.length > 0
                    width: ratingRow.implicitWidth + 12
                    height: ratingRow.implicitHeight + 4
                    radius: 4
                    color: VodPalette.amber
                    Row {
                        id: ratingRow
                        anchors.centerIn: parent
                        spacing: 2
                        Text { text: "star"; color: "black"; font.family: AppTheme.iconFamily; font.pixelSize: 14 }
                        Text { text: screen.page.rating; color: "black"; font.family: AppTheme.fontFamily; font.bold: true; font.pixelSize: 13 }
                    }
                }
                Repeater {
                    model: [screen.page.year, screen.page.duration, screen.page.genre]
                    Text {
                        required property string modelData
                        visible: modelData.length > 0
                        text: modelData
                        color: AppTheme.alpha("white", 0.7)
                        font: screen.compact ? AppTheme.bodyMedium : AppTheme.bodyLarge
                    }
                }
            }
            Item { implicitHeight: screen.compact ? 10 : 20 }
            Text {
                objectName: "moviePlot"
                Layout.fillWidth: true
                visible: screen.page.plot.length > 0
                text: screen.page.plot
                color: AppTheme.alpha("white", 0.7)
                font.family: AppTheme.fontFamily
                font.pixelSize: screen.compact ? 12 : 14
                lineHeight: 1.5
                wrapMode: Text.Wrap
                maximumLineCount: screen.compact ? 6 : 8
                elide: Text.ElideRight
            }
            Item { implicitHeight: 24 }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                PlayButton {
                    id: watchButton
                    objectName: "watchNow"
                    visible: screen.signedIn
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    label: "Watch Now"
                    fullWidth: true
                    compact: screen.compact
                    onActivated: screen.page.watch()
                    KeyNavigation.right: resumeButton.visible ? resumeButton : favoriteButton
                    KeyNavigation.up: backButton
                }
                PlayButton {
                    id: resumeButton
                    objectName: "resumeButton"
                    visible: screen.signedIn && screen.page.resumeLabel.length > 0
                    autofocus: false
                    label: screen.page.resumeLabel
                    compact: screen.compact
                    onActivated: screen.page.resume()
                    KeyNavigation.left: watchButton
                    KeyNavigation.right: favoriteButton
                }
                FavoriteButton {
                    id: favoriteButton
                    type: FavoriteItemType.Movie
                    item: screen.page.item
                    compact: screen.compact
                    KeyNavigation.left: resumeButton.visible ? resumeButton : watchButton
                }
                Item { implicitWidth: 12 }
            }
            Item { implicitHeight: screen.compact ? 10 : 20 }
            Column {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    width: parent.width
                    visible: screen.page.director.length > 0
                    textFormat: Text.PlainText
                    text: "Director: " + screen.page.director
                    color: "white"
                    font: screen.compact ? AppTheme.bodySmall : AppTheme.bodyMedium
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "movieCast"
                    width: parent.width
                    visible: screen.page.cast.length > 0
                    textFormat: Text.PlainText
                    text: "Cast: " + screen.page.cast
                    color: "white"
                    font: screen.compact ? AppTheme.bodySmall : AppTheme.bodyMedium
                    wrapMode: Text.Wrap
                }
            }
            Item { Layout.fillHeight: true }
        }

        Item {
            Layout.fillHeight: true
            Layout.fillWidth: true
            Layout.preferredWidth: screen.compact ? 1 : 3
            Layout.topMargin: ScreenSize.percentHeight(screen.compact ? 4 : 6)
            Layout.bottomMargin: ScreenSize.percentHeight(screen.compact ? 4 : 6)
            Layout.rightMargin: ScreenSize.percentWidth(screen.compact ? 2 : 4)

            Rectangle {
                id: posterBox
                anchors.centerIn: parent
                height: Math.min(parent.height, parent.width / 0.66)
                width: height * 0.66
                radius: 12
                color: VodPalette.moviePlaceholder
                clip: true
                NetImage {
                    anchors.fill: parent
                    source: screen.page.poster
                    fillMode: Image.PreserveAspectCrop
                    fallbackIcon: "movie"
                }
            }
        }
    }

    // While the details load.
    Rectangle {
        objectName: "loadingVeil"
        anchors.fill: parent
        visible: screen.page.loading
        color: AppTheme.alpha("black", 0.54)
        LoadingDots {
            anchors.centerIn: parent
            color: AppTheme.primary
            dotSize: 16
        }
    }
}
