pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// The title bar of the live, movie and series browsers, 80 high: back arrow, logo and title at
// the left; a clock in the middle (the time zone and formats of the settings, once a second
// while shown); the search box and, with showTimeline, the "Timeline View" button at the right.
//   searchText       the search box's text
//   searchEdited(text)   on every edit of the search box
//   timelineRequested()  the timeline button was activated
// Arrow keys leave the search box while it is edited (unless the on-screen keyboard is open),
// so a remote user is never stuck in it.
Item {
    id: bar

    property bool showTimeline: false
    property alias searchText: search.text

    signal searchEdited(string text)
    signal timelineRequested()

    readonly property bool _compact: ScreenSize.compact

    implicitHeight: 80

    function _tick() {
        const now = new Date()
        clockTime.text = DateTimeFormatService.formatTime(now)
        clockDate.text = DateTimeFormatService.formatDate(now)
    }

    Timer {
        interval: 1000
        repeat: true
        running: bar.visible
        triggeredOnStart: true
        onTriggered: bar._tick()
    }

    Row {
        id: leftGroup
        anchors.left: parent.left
        anchors.leftMargin: ScreenSize.percentWidth(2)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        BackButton {
            anchors.verticalCenter: parent.verticalCenter
        }
        AppLogo {
            anchors.verticalCenter: parent.verticalCenter
            size: 40
        }
        Text {
            objectName: "appBarTitle"
            anchors.verticalCenter: parent.verticalCenter
            visible: !bar._compact || bar.width > 700
            text: "Tessel Player"
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: bar._compact ? 16 : 20
            font.bold: true
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 2

        Text {
            id: clockTime
            objectName: "clockTime"
            anchors.horizontalCenter: parent.horizontalCenter
            color: AppTheme.primary
            font.family: AppTheme.fontFamily
            font.pixelSize: bar._compact ? 16 : 22
            font.bold: true
            font.letterSpacing: 1.5
        }
        Text {
            id: clockDate
            objectName: "clockDate"
            anchors.horizontalCenter: parent.horizontalCenter
            color: AppTheme.textSecondary
            font.family: AppTheme.fontFamily
            font.pixelSize: bar._compact ? 10 : 13
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: ScreenSize.percentWidth(2)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        TvTextField {
            id: search
            objectName: "appBarSearch"
            anchors.verticalCenter: parent.verticalCenter
            width: ScreenSize.percentWidth(bar._compact ? 35 : 25)
            hint: "Search..."
            prefixIcon: "search"
            arrowsLeaveField: true
            onEdited: function(text) { bar.searchEdited(text) }
        }

        FocusableCard {
            id: timelineButton
            objectName: "timelineButton"
            visible: bar.showTimeline
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            focusScale: 1.05
            onActivated: bar.timelineRequested()

            ToolTip.visible: timelineButton.activeFocus || timelineHover.hovered
            ToolTip.text: "Timeline View"
            ToolTip.delay: 300

            HoverHandler { id: timelineHover }

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: timelineButton.activeFocus ? AppTheme.alpha(AppTheme.focus, 0.25) : AppTheme.alpha(AppTheme.veil, 0.06)

                Text {
                    anchors.centerIn: parent
                    text: "timeline"
                    color: timelineButton.activeFocus ? AppTheme.focus : AppTheme.text
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 26
                }
            }
        }
    }
}
