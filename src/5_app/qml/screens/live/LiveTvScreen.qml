pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core
import Tessel.Player
import Tessel

// The live channel browser ("/live-tv"): categories, their channels, and a preview with the
// selected channel's short guide. With `true` as its route argument it is the channel picker of
// multi-view: it closes with the chosen channel (a catalogue item) as its router result.
// Decisions live in LiveTvBrowser; this file lays the panels out and moves the focus.
AppScreen {
    id: screen
    objectName: "liveTvScreen"

    readonly property bool pickerMode: routeArgument === true
    readonly property bool compact: ScreenSize.compact
    readonly property LiveTvBrowser browser: browserObject

    // Rows of the guide are taken as this high when the highlight is brought into view.
    readonly property real _guideRowHeight: 78
    // The action waiting for the PIN dialog to go (the picker closes only after it).
    property var _afterPin: null

    LiveTvBrowser {
        id: browserObject
        liveCatyBloc: AppRoot.liveCatyBloc
        channelsBloc: AppRoot.channelsBloc
        favoritesCubit: AppRoot.favoritesCubit
        recentChannelsCubit: AppRoot.recentChannelsCubit

        onNotice: function(text, durationMs) {
            if (screen.shown)
                MessageBars.show("", text, AppTheme.surface, durationMs)
        }
        onTimelineReady: function(initialStreamId) {
            if (screen.shown)
                screen._openTimeline(initialStreamId)
        }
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
            pinDialog.verify(ParentalControl.currentAccountId(), function() {
                // The dialog is still open here; what follows may leave the screen.
                screen._afterPin = action
            })
        }
    }

    function _activateCategory(row: int) {
        _withAccess(screen.browser.categoryAccess(row), function() { screen.browser.selectCategory(row) })
    }

    function _activateChannel(row: int) {
        const channel = screen.browser.channels.get(row)
        _withAccess(screen.browser.channelAccess(row), function() {
            if (screen.pickerMode)
                screen.complete(channel)
            else
                screen.browser.selectChannelItem(channel)
        })
    }

    function _activatePreview() {
        if (!screen.browser.hasChannel)
            return
        _withAccess(screen.browser.selectedChannelAccess(), function() { screen.browser.playFullScreen() })
    }

    // The guide takes the channels gathered for it. When its route ends (back, or replaced by
    // the player) the preview opens the selected channel again.
    function _openTimeline(initialStreamId: string) {
        const request = Router.pushScreen("screens/live/EpgTimelineScreen.qml", {
            channels: screen.browser.timelineChannels,
            initialStreamId: initialStreamId
        })
        timelineReturn.request = request
    }

    function _openCatchUp() {
        Router.pushScreen("screens/live/CatchUpScreen.qml", { channel: screen.browser.selectedChannel })
    }

    // Gives a list the focus on its current row (the first after a new list came in).
    function _focusList(list: ListView) {
        if (list.currentIndex < 0 || list.currentIndex >= list.count)
            list.currentIndex = 0
        list.forceActiveFocus()
    }

    function _scrollGuideToHighlight() {
        const generation = screen.browser.guide.generation
        screen.afterFrame(function() {
            if (screen.browser.guide.generation !== generation || !guideList.visible)
                return
            const target = screen.browser.guide.highlightIndex * screen._guideRowHeight
            guideList.contentY = Math.max(0, Math.min(target, guideList.contentHeight - guideList.height))
        })
    }

    Connections {
        id: timelineReturn
        property int request: 0
        target: Router
        function onScreenClosed(request: int, result: var) {
            if (request !== timelineReturn.request)
                return
            timelineReturn.request = 0
            // The guide may have handed over to the full-screen player: the preview waits
            // until this screen is back on top, so two streams never play at once.
            if (screen.shown)
                screen.browser.reopenPreview()
            else
                timelineReturn.reopenWhenShown = true
        }
        property bool reopenWhenShown: false
    }

    onShownChanged: {
        if (screen.shown && timelineReturn.reopenWhenShown) {
            timelineReturn.reopenWhenShown = false
            screen.browser.reopenPreview()
        }
    }

    Connections {
        target: screen.browser.guide
        function onStatusChanged() {
            if (screen.browser.guide.status === ShortGuideModel.Ready)
                screen._scrollGuideToHighlight()
        }
    }

    // The focus starts on (and comes back to) the selected category's row.
    Connections {
        target: screen.browser
        function onSelectedCategoryChanged() {
            const row = screen.browser.categories.indexOf(screen.browser.selectedCategoryId)
            if (row >= 0)
                categoryList.currentIndex = row
        }
    }

    Connections {
        target: screen.browser.categories
        function onCountChanged() {
            screen.afterFrame(function() { screen.browser.selectFirstIfNone() })
        }
    }

    Component.onCompleted: {
        screen.browser.start()
        screen.afterFrame(function() { screen.browser.selectFirstIfNone() })
    }

    AppBarLive {
        id: appBar
        objectName: "appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        showTimeline: !screen.pickerMode
        onSearchEdited: function(text) { screen.browser.searchQuery = text }
        onTimelineRequested: screen.browser.openTimeline()
    }

    Row {
        id: panels
        readonly property real unit: width / (screen.compact ? 8 : 12)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: screen.compact ? 6 : 12
        spacing: 0

        // ---- categories --------------------------------------------------------------------
        Item {
            id: categoryPanel
            width: panels.unit * (screen.compact ? 2 : 3)
            height: panels.height

            TvTextField {
                id: searchField
                objectName: "categorySearch"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.rightMargin: 8
                hint: "Search in categories"
                prefixIcon: "search"
                arrowsLeaveField: true
                onEdited: function(text) { screen.browser.searchQuery = text }
                KeyNavigation.down: categoryList
                KeyNavigation.right: channelList
            }

            ListView {
                id: categoryList
                objectName: "categoryList"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.top: searchField.bottom
                anchors.topMargin: 8
                anchors.bottom: parent.bottom
                clip: true
                focus: true
                visible: screen.browser.categories.status === LiveCategoryModel.Ready
                model: screen.browser.categories
                boundsBehavior: Flickable.StopAtBounds

                Keys.onRightPressed: function(event) {
                    if (channelList.count > 0)
                        screen._focusList(channelList)
                    else
                        previewCard.forceActiveFocus()
                    event.accepted = true
                }
                Keys.onUpPressed: function(event) {
                    event.accepted = categoryList.currentIndex <= 0
                    if (event.accepted)
                        searchField.forceActiveFocus()
                }

                delegate: FocusableCard {
                    id: categoryRow
                    required property int index
                    required property string name
                    required property string itemId
                    readonly property bool current: itemId === screen.browser.selectedCategoryId
                    readonly property real textSize: screen.compact ? 10 : (screen.width >= 1200 ? 18 : 16)

                    objectName: "category_" + itemId
                    width: ListView.view.width
                    implicitHeight: categoryText.implicitHeight + 24
                    focusScale: 1.02
                    focus: ListView.isCurrentItem
                    onActivated: {
                        categoryList.currentIndex = index
                        screen._activateCategory(index)
                    }

                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: categoryRow.current ? AppTheme.primary : "transparent"
                    }
                    Rectangle {
                        visible: !categoryRow.current
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: AppTheme.border
                    }
                    Text {
                        id: categoryText
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.margins: 12
                        text: categoryRow.name
                        color: categoryRow.current ? "white" : AppTheme.textSecondary
                        font.family: AppTheme.fontFamily
                        font.pixelSize: categoryRow.textSize
                        font.bold: categoryRow.current
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }

            Spinner {
                anchors.centerIn: categoryList
                visible: screen.browser.categories.status === LiveCategoryModel.Loading
            }
            Text {
                objectName: "categoryMessage"
                anchors.centerIn: categoryList
                width: categoryList.width - 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: screen.browser.categories.status === LiveCategoryModel.Failed
                text: screen.browser.categories.message
                color: AppTheme.textSecondary
                font.family: AppTheme.fontFamily
            }
        }

        // ---- channels ----------------------------------------------------------------------
        Item {
            id: channelPanel
            width: panels.unit * (screen.compact ? 3 : 4)
            height: panels.height

            Text {
                id: channelHeader
                objectName: "channelHeader"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 8
                text: screen.browser.selectedCategoryId.length > 0 ? screen.browser.selectedCategoryName : "Select Category"
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: screen.compact ? 14 : 20
                font.bold: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            ListView {
                id: channelList
                objectName: "channelList"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: channelHeader.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 8
                clip: true
                spacing: 6
                reuseItems: true
                model: screen.browser.channels
                boundsBehavior: Flickable.StopAtBounds
                highlightMoveDuration: 0

                Keys.onLeftPressed: function(event) {
                    screen._focusList(categoryList)
                    event.accepted = true
                }
                Keys.onRightPressed: function(event) {
                    previewCard.forceActiveFocus()
                    event.accepted = true
                }

                delegate: ListChannelItem {
                    id: channelRow
                    required property int index
                    required property bool isSelected
                    required property bool isFavourite

                    width: ListView.view.width
                    selected: isSelected
                    favourite: isFavourite
                    focus: ListView.isCurrentItem
                    onActivated: {
                        channelList.currentIndex = index
                        screen._activateChannel(index)
                    }
                    onHeartClicked: screen.browser.toggleFavourite(index)
                }
            }

            Spinner {
                anchors.centerIn: channelList
                visible: screen.browser.channels.loading
            }
            Text {
                objectName: "channelMessage"
                anchors.centerIn: channelList
                width: channelList.width - 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: !screen.browser.channels.loading && screen.browser.channels.count === 0
                text: screen.browser.channels.placeholder
                color: AppTheme.textSecondary
                font.family: AppTheme.fontFamily
            }
        }

        // ---- preview, channel information, short guide -------------------------------------
        Item {
            id: previewPanel
            width: panels.width - categoryPanel.width - channelPanel.width
            height: panels.height

            FocusableCard {
                id: previewCard
                objectName: "previewCard"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 8
                height: width * 9 / 16
                focusScale: 1.05
                onActivated: screen._activatePreview()

                Keys.onLeftPressed: function(event) {
                    if (channelList.count > 0)
                        screen._focusList(channelList)
                    else
                        screen._focusList(categoryList)
                    event.accepted = true
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: "black"
                    clip: true

                    MpvVideo {
                        id: previewVideo
                        objectName: "previewVideo"
                        anchors.fill: parent
                        visible: screen.browser.hasChannel
                        engine: screen.browser.previewPlayer
                        pictureMode: MpvVideo.Zoom
                    }

                    Spinner {
                        anchors.centerIn: parent
                        visible: screen.browser.hasChannel && screen.browser.previewStatus === LiveTvBrowser.Opening
                    }

                    Column {
                        objectName: "previewUnavailable"
                        anchors.centerIn: parent
                        spacing: 6
                        visible: screen.browser.hasChannel && screen.browser.previewStatus === LiveTvBrowser.Unavailable
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "error_outline"
                            color: AppTheme.textSecondary
                            font.family: AppTheme.iconFamily
                            font.pixelSize: 40
                        }
                        Text {
                            objectName: "previewUnavailableText"
                            text: "Stream unavailable"
                            color: "white"
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 16
                        }
                    }

                    Column {
                        objectName: "previewPlaceholder"
                        anchors.centerIn: parent
                        spacing: 8
                        visible: !screen.browser.hasChannel
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: !screen.pickerMode
                            text: "play_circle_outline"
                            color: AppTheme.textSecondary
                            font.family: AppTheme.iconFamily
                            font.pixelSize: screen.compact ? 40 : 64
                        }
                        PrimaryButton {
                            objectName: "selectChannelButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: screen.pickerMode
                            text: "Select Channel"
                            icon: "check"
                            onActivated: {
                                if (screen.browser.hasChannel)
                                    screen.complete(screen.browser.selectedChannel)
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Preview"
                            color: AppTheme.textSecondary
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 16
                        }
                    }
                }
            }

            Row {
                id: channelInfo
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: previewCard.bottom
                anchors.margins: 8
                anchors.topMargin: 12
                spacing: 12

                Rectangle {
                    id: logoFrame
                    width: screen.compact ? 36 : 56
                    height: width
                    radius: 8
                    color: AppTheme.alpha(AppTheme.scrim, 0.25)
                    border.width: 1
                    border.color: AppTheme.cardBorder
                    NetImage {
                        anchors.fill: parent
                        anchors.margins: 4
                        source: screen.browser.channelLogo
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: channelInfo.width - logoFrame.width - channelInfo.spacing
                    Text {
                        objectName: "channelTitle"
                        width: parent.width
                        text: screen.browser.hasChannel ? screen.browser.channelName : "Select a Channel"
                        color: AppTheme.text
                        font.family: AppTheme.fontFamily
                        font.pixelSize: screen.compact ? 14 : 20
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        text: "Live Stream"
                        color: AppTheme.textSecondary
                        font.family: AppTheme.fontFamily
                        font.pixelSize: screen.compact ? 11 : 14
                    }
                }
            }

            Item {
                id: guideHeader
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: channelInfo.bottom
                anchors.margins: 8
                height: screen.compact ? 0 : Math.max(guideTitle.implicitHeight, catchUpButton.height) + 8
                visible: !screen.compact

                Text {
                    id: guideTitle
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: "EPG (Electronic Program Guide)"
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 16
                    font.bold: true
                }
                FocusableCard {
                    id: catchUpButton
                    objectName: "catchUpButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: screen.browser.channelHasArchive
                    width: catchUpRow.implicitWidth + 16
                    height: catchUpRow.implicitHeight + 12
                    focusScale: 1.05
                    onActivated: screen._openCatchUp()
                    Row {
                        id: catchUpRow
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            text: "history"
                            color: AppTheme.primary
                            font.family: AppTheme.iconFamily
                            font.pixelSize: 18
                        }
                        Text {
                            text: "View All Catch-up"
                            color: AppTheme.primary
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 14
                        }
                    }
                }
            }

            ListView {
                id: guideList
                objectName: "guideList"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: guideHeader.bottom
                anchors.bottom: parent.bottom
                anchors.margins: 8
                clip: true
                visible: screen.browser.guide.status === ShortGuideModel.Ready
                model: screen.browser.guide
                boundsBehavior: Flickable.StopAtBounds

                delegate: Item {
                    id: guideRow
                    required property int index
                    required property string title
                    required property string description
                    required property string timeText
                    required property bool running
                    required property bool highlighted
                    required property bool canRestart
                    required property string extras
                    required property string icon
                    readonly property bool accented: highlighted || running

                    width: ListView.view.width
                    height: Math.max(screen._guideRowHeight,
                                     Math.max(timeLabel.implicitHeight, texts.implicitHeight) + 16)

                    Rectangle {
                        anchors.fill: parent
                        color: guideRow.accented ? AppTheme.alpha(AppTheme.primary, 0.15) : "transparent"
                    }
                    Text {
                        id: timeLabel
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: screen.compact ? 70 : 100
                        text: guideRow.timeText
                        color: guideRow.accented ? AppTheme.primary : AppTheme.textSecondary
                        font.family: AppTheme.fontFamily
                        font.pixelSize: screen.compact ? 11 : 13
                        font.bold: guideRow.accented
                        wrapMode: Text.Wrap
                    }
                    Image {
                        id: guideIcon
                        objectName: "guideIcon"
                        anchors.left: timeLabel.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: visible ? 48 : 0
                        height: 36
                        visible: !screen.compact && guideRow.icon.length > 0 && status !== Image.Error
                        source: screen.compact ? "" : guideRow.icon
                        sourceSize.width: 96
                        sourceSize.height: 72
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                    Column {
                        id: texts
                        anchors.left: guideIcon.right
                        anchors.leftMargin: guideIcon.visible ? 8 : 0
                        anchors.right: restartButton.visible ? restartButton.left : parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            width: parent.width
                            text: guideRow.title
                            color: guideRow.accented ? "white" : AppTheme.alpha(AppTheme.text, 0.7)
                            font.family: AppTheme.fontFamily
                            font.pixelSize: screen.compact ? 12 : 15
                            font.bold: guideRow.accented
                            elide: Text.ElideRight
                        }
                        Text {
                            objectName: "guideExtras"
                            width: parent.width
                            visible: guideRow.extras.length > 0
                            text: guideRow.extras
                            color: guideRow.accented ? AppTheme.primary : AppTheme.textSecondary
                            font.family: AppTheme.fontFamily
                            font.pixelSize: screen.compact ? 10 : 12
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            visible: !screen.compact && guideRow.description.length > 0
                            text: guideRow.description
                            color: AppTheme.textSecondary
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    CircleIconButton {
                        id: restartButton
                        objectName: "restartButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        visible: guideRow.canRestart
                        icon: "replay"
                        diameter: 36
                        ToolTip.visible: activeFocus
                        ToolTip.text: "Restart"
                        onActivated: screen.browser.restart(guideRow.index)
                    }
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: AppTheme.border
                    }
                }
            }

            Spinner {
                anchors.centerIn: guideList
                visible: screen.browser.guide.status === ShortGuideModel.Pending
            }
            Text {
                objectName: "guideMessage"
                anchors.centerIn: guideList
                width: guideList.width - 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: text.length > 0
                text: screen.browser.guide.message
                color: AppTheme.textSecondary
                font.family: AppTheme.fontFamily
            }
        }
    }

    // The timeline's channels are being gathered; nothing else may be done meanwhile.
    Popup {
        objectName: "timelineProgress"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        visible: screen.browser.timelineBusy
        background: Item {}
        contentItem: Spinner {}
    }
}
