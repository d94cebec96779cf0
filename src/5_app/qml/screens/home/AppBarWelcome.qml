pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// The home screen's title bar: the logo and name, a live clock with the date, and the Search,
// Account, Settings and Reload Data buttons. Inset by 5 % of the window's width at the sides
// and 1.5 % of its height above and below. The clock ticks while the bar exists.
Item {
    id: bar
    objectName: "appBarWelcome"

    signal searchRequested()
    signal accountRequested()
    signal settingsRequested()
    signal reloadRequested()

    implicitHeight: row.implicitHeight + 2 * vInset
    readonly property real hInset: ScreenSize.width * 0.05
    readonly property real vInset: ScreenSize.height * 0.015

    WelcomeClock {
        id: clock
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: bar.hInset
        anchors.rightMargin: bar.hInset
        anchors.topMargin: bar.vInset
        anchors.bottomMargin: bar.vInset
        spacing: 12

        AppLogo {
            size: 36
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
        }
        Label {
            objectName: "appTitle"
            Layout.fillWidth: !clockGroup.visible
            Layout.minimumWidth: 0
            text: "Tessel Player"
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.headlineMedium.pixelSize
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Item {
            Layout.fillWidth: true
            visible: clockGroup.visible
        }
        // On a narrow window the buttons keep their room and the clock steps aside.
        RowLayout {
            id: clockGroup
            objectName: "clockGroup"
            visible: bar.width >= 560
            spacing: 8

            Text {
                text: "schedule"
                color: AppTheme.textSecondary
                font.family: AppTheme.iconFamily
                font.pixelSize: 16
            }
            Label {
                objectName: "clockTime"
                text: clock.time
                color: AppTheme.primary
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.titleLarge.pixelSize
                font.weight: Font.Bold
            }
            Rectangle {
                Layout.preferredWidth: 1
                Layout.preferredHeight: 16
                color: AppTheme.alpha(AppTheme.veil, 0.24)
            }
            Label {
                objectName: "clockDate"
                text: clock.date
                color: AppTheme.textSecondary
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.bodySmall.pixelSize
            }
        }
        Item {
            Layout.fillWidth: true
            visible: clockGroup.visible
        }

        AppBarIconButton {
            objectName: "searchButton"
            name: "Search"
            icon: "search"
            onActivated: bar.searchRequested()
        }
        AppBarIconButton {
            objectName: "accountButton"
            name: "Account"
            icon: "person_outline"
            onActivated: bar.accountRequested()
        }
        AppBarIconButton {
            objectName: "settingsButton"
            name: "Settings"
            icon: "settings"
            onActivated: bar.settingsRequested()
        }
        AppBarIconButton {
            objectName: "reloadButton"
            name: "Reload Data"
            icon: "refresh"
            onActivated: bar.reloadRequested()
        }
    }
}
