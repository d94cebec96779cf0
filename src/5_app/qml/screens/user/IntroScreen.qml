pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// Route "/intro": the ways to log in. The first option has the focus at once; the options are
// reached in their order (1, 2, 3) whatever their arrangement, and each opens its screen (going
// back to it when it is already below, so the stack does not grow).
AppScreen {
    id: screen
    objectName: "introScreen"

    readonly property real w: ScreenSize.width
    readonly property bool tv: ScreenSize.isTv
    readonly property real optionHeight: (w < 360 ? 50 : w < 600 ? 56 : w < 900 ? 64 : w < 1280 ? 64 : (tv ? 80 : 72)) * AppTheme.layoutScale
    readonly property bool rows: w >= 600
    readonly property real thirdWidth: (w < 1280 ? 300 : (tv ? 400 : 360)) * AppTheme.layoutScale

    // One login option: icon, label shrunk to fit (never wrapped), chevron.
    component SmOption: Item {
        id: option
        required property string label
        required property string icon
        required property string route

        activeFocusOnTab: true
        implicitHeight: screen.optionHeight

        // Focused, an option looks like a focused button: light fill, dark content.
        readonly property color focusFill: AppTheme.buttonFill(AppTheme.PrimaryTone, false, true)
        readonly property color content: option.activeFocus ? AppTheme.buttonLabel(AppTheme.PrimaryTone, false, true) : AppTheme.text

        function run() { Router.showNamed(option.route) }

        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true
                if (!event.isAutoRepeat)
                    option.run()
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 14
            border.width: option.activeFocus ? 2 : 1.5
            border.color: option.activeFocus ? AppTheme.primary : AppTheme.border
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: option.activeFocus ? option.focusFill : AppTheme.alpha(AppTheme.veil, 0.04) }
                GradientStop { position: 1; color: option.activeFocus ? option.focusFill : AppTheme.alpha(AppTheme.veil, 0.02) }
            }

            // The soft glow of the focused option.
            Rectangle {
                visible: option.activeFocus
                anchors.fill: parent
                anchors.margins: -6
                z: -1
                radius: 20
                color: "transparent"
                border.width: 6
                border.color: AppTheme.alpha(AppTheme.primary, 0.3)
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 18 * AppTheme.layoutScale
                anchors.rightMargin: 14 * AppTheme.layoutScale
                spacing: 14 * AppTheme.layoutScale

                Text {
                    text: option.icon
                    color: option.activeFocus ? option.content : AppTheme.primary
                    font.family: AppTheme.iconFamily
                    font.pixelSize: option.height * 0.42
                }
                Label {
                    objectName: "optionLabel"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    verticalAlignment: Text.AlignVCenter
                    text: option.label
                    color: option.content
                    font.family: AppTheme.fontFamily
                    font.pixelSize: Math.max(12, option.height * 0.27)
                    font.weight: Font.DemiBold
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                    wrapMode: Text.NoWrap
                }
                Text {
                    text: "chevron_right"
                    color: option.activeFocus ? option.content : AppTheme.textSecondary
                    font.family: AppTheme.iconFamily
                    font.pixelSize: option.height * 0.4
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: option.run()
        }
    }

    RowLayout {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: ScreenSize.safeMarginH
        anchors.topMargin: ScreenSize.safeMarginV
        spacing: 14 * AppTheme.layoutScale
        AppLogo { size: (screen.tv ? 56 : 44) * AppTheme.layoutScale }
        Label {
            text: "Tessel Player".toUpperCase()
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: (screen.tv ? AppTheme.headlineMedium : AppTheme.titleLarge).pixelSize
            font.weight: Font.Bold
            font.letterSpacing: 1.5
        }
    }

    FormFlickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: ScreenSize.safeMarginV + (screen.tv ? 72 : 60) * AppTheme.layoutScale
        anchors.leftMargin: ScreenSize.safeMarginH
        anchors.rightMargin: ScreenSize.safeMarginH
        anchors.bottomMargin: ScreenSize.safeMarginV
        contentWidth: width
        contentHeight: card.height

        DecorCard {
            id: card
            objectName: "introCard"
            x: (flick.width - width) / 2
            y: flick.centringOffset
            width: Math.min(flick.width, (screen.rows ? (screen.tv ? 1000 : 860) : 480) * AppTheme.layoutScale)
            height: grid.implicitHeight + 2 * padding
            readonly property real padding: (screen.rows ? 32 : 20) * AppTheme.layoutScale

            GridLayout {
                id: grid
                anchors.fill: parent
                anchors.margins: card.padding
                columns: screen.rows ? 2 : 1
                columnSpacing: 20 * AppTheme.layoutScale
                rowSpacing: 20 * AppTheme.layoutScale

                SmOption {
                    objectName: "optionPlaylist"
                    Layout.fillWidth: true
                    label: "LOAD YOUR PLAYLIST OR FILE/URL"
                    icon: "playlist_play"
                    route: "/register-m3u"
                    focus: true
                }
                SmOption {
                    objectName: "optionXtream"
                    Layout.fillWidth: true
                    label: "LOGIN WITH XTREAM CODES API"
                    icon: "api"
                    route: "/register"
                }
                SmOption {
                    objectName: "optionUsers"
                    Layout.columnSpan: screen.rows ? 2 : 1
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: !screen.rows
                    Layout.preferredWidth: screen.rows ? screen.thirdWidth : -1
                    label: "LIST USERS"
                    icon: "people"
                    route: "/profiles"
                }
            }
        }
    }
}
