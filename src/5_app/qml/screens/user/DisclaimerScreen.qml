pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// Route "/disclaimer": must be accepted once. "I ACCEPT" stores the acceptance and replaces
// this screen by the device-type choice. The button has the focus at once, so OK accepts.
AppScreen {
    id: screen
    objectName: "disclaimerScreen"

    readonly property real w: ScreenSize.width
    readonly property bool tv: ScreenSize.isTv
    // Card width and gaps in steps by window class, grown with the text; type from the theme.
    readonly property int step: tv ? (w >= 1280 ? 5 : 4) : w < 360 ? 0 : w < 600 ? 1 : w < 900 ? 2 : 3
    readonly property real cardWidth: [340, 500, 600, 720, 720, 800][step] * AppTheme.layoutScale
    readonly property real headingSize: AppTheme.headlineLarge.pixelSize
    readonly property real bodySize: AppTheme.bodyLarge.pixelSize
    readonly property real gap: [12, 14, 16, 20, 22, 26][step] * AppTheme.layoutScale

    FormFlickable {
        id: flick
        anchors.fill: parent
        anchors.leftMargin: ScreenSize.safeMarginH
        anchors.rightMargin: ScreenSize.safeMarginH
        anchors.topMargin: ScreenSize.safeMarginV
        anchors.bottomMargin: ScreenSize.safeMarginV
        contentWidth: width
        contentHeight: card.height

        DecorCard {
            id: card
            objectName: "disclaimerCard"
            x: (flick.width - width) / 2
            y: flick.centringOffset
            width: Math.min(screen.cardWidth, flick.width)
            height: column.implicitHeight + 2 * screen.gap * 1.5

            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.margins: screen.gap * 1.5
                spacing: screen.gap

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    width: screen.headingSize * 3
                    height: width
                    radius: width / 2
                    color: AppTheme.alpha(AppTheme.primary, 0.15)
                    Text {
                        anchors.centerIn: parent
                        text: "gavel"
                        color: AppTheme.primary
                        font.family: AppTheme.iconFamily
                        font.pixelSize: screen.headingSize * 1.6
                    }
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "IMPORTANT DISCLAIMER"
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: screen.headingSize
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "disclaimerText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: "This application is a media player intended for playing user-provided content.\n\n"
                          + "• We do not provide, host, or supply any media content, streams, or playlists.\n"
                          + "• You must use your own legal content.\n"
                          + "• We do not endorse the streaming of copyright-protected material without permission from the copyright holder."
                    color: AppTheme.textSecondary
                    font.family: AppTheme.fontFamily
                    font.pixelSize: screen.bodySize
                    lineHeight: 1.3
                    wrapMode: Text.Wrap
                }
                PrimaryButton {
                    objectName: "acceptButton"
                    Layout.fillWidth: true
                    Layout.topMargin: screen.gap / 2
                    text: "I ACCEPT"
                    autofocus: true
                    onActivated: {
                        FirstRun.acceptDisclaimer()
                        Router.replaceNamed("/device-selection")
                    }
                }
            }
        }
    }
}
