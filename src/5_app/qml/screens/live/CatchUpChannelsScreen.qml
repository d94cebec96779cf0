pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel

// The archive channel list, pushed as a screen object (no route name): every live channel that
// keeps a catch-up archive, searchable by name. A row opens that channel's CatchUpScreen. Which
// channels are listed, in which order, and what stands in for the rows come from
// CatchUpChannelModel; a failed fetch is shown as such, with Retry.
AppScreen {
    id: screen
    objectName: "catchUpChannelsScreen"

    readonly property bool compact: ScreenSize.compact
    readonly property CatchUpChannelModel channels: channelModel

    CatchUpChannelModel {
        id: channelModel
    }

    Component.onCompleted: channelModel.load()

    function _open(row: int) {
        Router.pushScreen("screens/live/CatchUpScreen.qml", { channel: channelModel.get(row) })
    }

    // Retry took the focus with it when it went; the list it brings takes it over.
    property bool _focusListWhenReady: false

    // A failure puts the focus on Retry. After the frame, once the new state is drawn and its
    // controls can take the focus.
    Connections {
        target: channelModel
        function onStatusChanged() {
            // Every new set of rows starts at the first; a reset list has no current row.
            if (channelModel.status === CatchUpChannelModel.Ready)
                channelList.currentIndex = 0
            screen.afterFrame(function() {
                if (channelModel.status === CatchUpChannelModel.Failed) {
                    retryButton.forceActiveFocus()
                } else if (channelModel.status !== CatchUpChannelModel.Loading && screen._focusListWhenReady) {
                    screen._focusListWhenReady = false
                    if (channelList.visible) {
                        channelList.forceActiveFocus()
                    } else {
                        searchField.forceActiveFocus()
                    }
                }
            })
        }
    }

    Item {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: ScreenSize.percentWidth(2)
        anchors.rightMargin: ScreenSize.percentWidth(2)
        height: titleColumn.implicitHeight + 24

        BackButton {
            id: backButton
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: 12
            KeyNavigation.down: searchField
            KeyNavigation.right: searchField
        }
        Column {
            id: titleColumn
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 12
            spacing: 8
            Text {
                objectName: "catchUpTitle"
                text: "Catch-Up TV"
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: screen.compact ? 18 : 24
                font.bold: true
            }
            TvTextField {
                id: searchField
                objectName: "catchUpSearch"
                width: Math.min(parent.width, 640)
                hint: "Search channels with catch-up..."
                prefixIcon: "search"
                arrowsLeaveField: true
                focus: true
                onEdited: function(text) { channelModel.query = text }
                KeyNavigation.up: backButton
                KeyNavigation.left: backButton
                Keys.onDownPressed: function(event) {
                    if (channelList.count > 0)
                        channelList.forceActiveFocus()
                    else if (retryButton.visible)
                        retryButton.forceActiveFocus()
                    event.accepted = true
                }
                CircleIconButton {
                    id: clearButton
                    objectName: "clearSearch"
                    visible: channelModel.query.length > 0
                    icon: "close"
                    diameter: 28
                    onActivated: {
                        searchField.text = ""
                        channelModel.query = ""
                        searchField.forceActiveFocus()
                    }
                }
            }
        }
    }

    ListView {
        id: channelList
        objectName: "catchUpChannelList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: ScreenSize.percentWidth(2)
        anchors.rightMargin: ScreenSize.percentWidth(2)
        anchors.topMargin: 12
        clip: true
        spacing: 8
        model: channelModel
        visible: channelModel.status === CatchUpChannelModel.Ready
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        // Room for the focused row's scale.
        leftMargin: 8
        rightMargin: 8
        topMargin: 4
        bottomMargin: 4

        Keys.onUpPressed: function(event) {
            event.accepted = channelList.currentIndex <= 0
            if (event.accepted)
                searchField.forceActiveFocus()
        }

        delegate: FocusableCard {
            id: row
            required property int index
            required property string name
            required property string icon
            required property string archive
            required property string itemId

            objectName: "catchUpChannel_" + itemId
            width: ListView.view.width - 16
            height: (screen.compact ? 40 : 50) + 20
            focusScale: 1.02
            focus: ListView.isCurrentItem
            onActivated: {
                channelList.currentIndex = index
                screen._open(index)
            }

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: AppTheme.alpha(AppTheme.scrim, 0.25)
                border.width: 1
                border.color: AppTheme.cardBorder
            }
            Row {
                anchors.left: parent.left
                anchors.right: chevron.left
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 10
                spacing: 12
                NetImage {
                    id: logo
                    width: screen.compact ? 40 : 50
                    height: width
                    anchors.verticalCenter: parent.verticalCenter
                    source: row.icon
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - logo.width - parent.spacing
                    spacing: 4
                    Text {
                        width: parent.width
                        text: row.name
                        color: AppTheme.text
                        font.family: AppTheme.fontFamily
                        font.pixelSize: screen.compact ? 14 : 17
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Row {
                        spacing: 4
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "history"
                            color: AppTheme.primary
                            font.family: AppTheme.iconFamily
                            font.pixelSize: 14
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.archive
                            color: AppTheme.textSecondary
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 13
                        }
                    }
                }
            }
            Text {
                id: chevron
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "chevron_right"
                color: AppTheme.textSecondary
                font.family: AppTheme.iconFamily
                font.pixelSize: 24
            }
        }
    }

    Spinner {
        anchors.centerIn: channelList
        visible: channelModel.status === CatchUpChannelModel.Loading
    }

    Text {
        objectName: "catchUpNoMatch"
        anchors.centerIn: channelList
        width: channelList.width - 32
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        visible: channelModel.status === CatchUpChannelModel.NoMatch
        text: channelModel.message
        color: AppTheme.textSecondary
        font.family: AppTheme.fontFamily
        font.pixelSize: 16
    }

    Column {
        objectName: "catchUpNone"
        anchors.centerIn: channelList
        width: channelList.width - 32
        spacing: 10
        visible: channelModel.status === CatchUpChannelModel.NoChannels
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "history"
            color: AppTheme.textSecondary
            font.family: AppTheme.iconFamily
            font.pixelSize: 80
        }
        Text {
            objectName: "catchUpNoneText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: channelModel.status === CatchUpChannelModel.NoChannels ? channelModel.message : ""
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 18
            font.bold: true
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Catch-Up requires server-side recording support."
            color: AppTheme.textSecondary
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
        }
    }

    // A failed fetch is not "no channels": its error, and a way to ask again.
    Column {
        objectName: "catchUpFailure"
        anchors.centerIn: channelList
        width: channelList.width - 32
        spacing: 14
        visible: channelModel.status === CatchUpChannelModel.Failed
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "error_outline"
            color: AppTheme.textSecondary
            font.family: AppTheme.iconFamily
            font.pixelSize: 64
        }
        Text {
            objectName: "catchUpError"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: channelModel.status === CatchUpChannelModel.Failed ? channelModel.message : ""
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
        }
        PrimaryButton {
            id: retryButton
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry"
            icon: "refresh"
            onActivated: {
                screen._focusListWhenReady = true
                channelModel.load()
            }
            KeyNavigation.up: searchField
        }
    }
}
