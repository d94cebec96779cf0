pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel.Core
import Tessel

// The programme guide as a grid ("TV Guide"): channels at the left, their programmes on a
// 24-hour axis to the right. Pushed by the Live TV screen with its channels and the stream id
// to bring into view. Decisions (axis, blocks, arrows, details, playing) live in EpgTimeline;
// this file lays the grid out and keeps its parts scrolling together.
AppScreen {
    id: screen
    objectName: "epgTimelineScreen"

    property CatalogueListModel channels: null
    property string initialStreamId

    readonly property EpgTimeline guide: guideObject

    EpgTimeline {
        id: guideObject
        initialStreamId: screen.initialStreamId
        source: screen.channels
        bloc: AppRoot.createEpgBloc(guideObject)
        recentChannelsCubit: AppRoot.recentChannelsCubit
        // Lanes build the blocks of the hours in view from these.
        viewX: grid.contentX
        viewWidth: grid.width
    }

    function jumpToNow() {
        nowAnimation.stop()
        nowAnimation.to = screen.guide.nowScrollX(grid.width)
        nowAnimation.start()
    }

    function playChannel(row: int) {
        screen.guide.playChannel(row, screen.routeRequest)
    }

    function openDetails(lane: int, programme: int) {
        if (screen.guide.showDetails(lane, programme))
            details.open()
    }

    // Keeps the focused block in view, both ways.
    function _revealFocus() {
        const lane = screen.guide.focusLane
        if (lane < 0)
            return
        grid.positionViewAtIndex(lane, ListView.Contain)
        const rect = screen.guide.focusRect
        if (rect.width <= 0)
            return
        const left = Math.max(rect.x, 0)
        const right = Math.min(rect.x + rect.width, screen.guide.gridWidth)
        if (left < grid.contentX)
            grid.contentX = left
        else if (right > grid.contentX + grid.width)
            grid.contentX = Math.min(left, Math.max(0, right - grid.width))
    }

    Component.onCompleted: screen.afterFrame(function() {
        grid.contentX = screen.guide.nowScrollX(grid.width)
        const row = screen.guide.initialRow
        if (row >= 0)
            channelList.contentY = Math.max(0, Math.min(row * screen.guide.rowHeight,
                                                        channelList.contentHeight - channelList.height))
    })

    NumberAnimation {
        id: nowAnimation
        target: grid
        property: "contentX"
        duration: 500
        easing.type: Easing.InOutQuad
    }

    // ---- title bar ----------------------------------------------------------------------
    RowLayout {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        height: 56
        spacing: 12

        BackButton {}

        Label {
            Layout.fillWidth: true
            text: "TV Guide"
            color: AppTheme.text
            font: AppTheme.headlineSmall
        }

        GuideSourcesButton {}

        FocusableCard {
            id: nowButton
            objectName: "jumpToNowButton"
            implicitWidth: 48
            implicitHeight: 48
            onActivated: screen.jumpToNow()

            ToolTip.visible: nowButton.activeFocus || nowHover.hovered
            ToolTip.text: "Jump to Now"
            ToolTip.delay: 300

            HoverHandler { id: nowHover }

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: nowButton.activeFocus ? AppTheme.alpha(AppTheme.focus, 0.25) : AppTheme.alpha(AppTheme.veil, 0.06)
                Text {
                    anchors.centerIn: parent
                    text: "calendar_today"
                    color: nowButton.activeFocus ? AppTheme.focus : AppTheme.text
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 24
                }
            }
        }
    }

    TvTextField {
        id: searchField
        objectName: "guideSearch"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 4
        hint: "Search channels or programs..."
        prefixIcon: "search"
        arrowsLeaveField: true
        onEdited: function(text) { screen.guide.query = text }
        KeyNavigation.down: grid

        CircleIconButton {
            objectName: "clearSearch"
            visible: searchField.text.length > 0
            icon: "close"
            diameter: 32
            onActivated: {
                searchField.text = ""
                screen.guide.query = ""
            }
        }
    }

    // ---- header row: "Channels" and the hour labels ------------------------------------
    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: searchField.bottom
        anchors.topMargin: 8
        height: 50

        Label {
            width: 250
            height: parent.height
            leftPadding: 12
            verticalAlignment: Text.AlignVCenter
            text: "Channels"
            color: AppTheme.text
            font.bold: true
        }

        Item {
            objectName: "timeHeader"
            x: 250
            width: parent.width - 250
            height: parent.height
            clip: true

            // Follows the grid's horizontal position, whether it moves by hand or by code.
            Row {
                id: hourRow
                objectName: "hourRow"
                x: -grid.contentX
                Repeater {
                    model: screen.guide.hours
                    delegate: Item {
                        id: hourLabel
                        required property int index
                        readonly property bool current: screen.guide.isCurrentHour(index)
                        objectName: "hourLabel" + index
                        width: screen.guide.hourWidth
                        height: header.height

                        Rectangle {
                            width: 1
                            height: parent.height
                            color: AppTheme.alpha(AppTheme.veil, 0.15)
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 8
                            Label {
                                visible: text.length > 0
                                text: screen.guide.hourDate(hourLabel.index)
                                color: AppTheme.textTertiary
                                font.pixelSize: 11
                            }
                            Label {
                                text: screen.guide.hourTime(hourLabel.index)
                                color: hourLabel.current ? AppTheme.primary : AppTheme.textSecondary
                                font.bold: hourLabel.current
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- body: channel column and programme grid -----------------------------------------
    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom

        ListView {
            id: channelList
            objectName: "channelColumn"
            width: 250
            height: parent.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Rows scrolled out are kept and filled with the next channel, not made anew.
            reuseItems: true
            model: screen.guide.channels
            // The two lists scroll together, whichever the user moves.
            onContentYChanged: if (grid.contentY !== contentY) grid.contentY = contentY

            delegate: Rectangle {
                id: channelRow
                required property int index
                required property string name
                required property string icon
                required property bool initial
                width: channelList.width
                height: screen.guide.rowHeight
                color: initial ? AppTheme.alpha(AppTheme.primary, 0.2)
                               : AppTheme.alpha(AppTheme.veil, index % 2 === 0 ? 0.05 : 0.02)

                NetImage {
                    id: logo
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    source: channelRow.icon
                }
                Label {
                    anchors.left: logo.right
                    anchors.right: playButton.left
                    anchors.margins: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: channelRow.name
                    color: AppTheme.text
                    font.bold: channelRow.initial
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                FocusableCard {
                    id: playButton
                    objectName: "playChannel" + channelRow.index
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36
                    height: 36
                    onActivated: screen.playChannel(channelRow.index)
                    Text {
                        anchors.centerIn: parent
                        text: "play_circle"
                        color: playButton.activeFocus ? AppTheme.focus : AppTheme.text
                        font.family: AppTheme.iconFamily
                        font.pixelSize: 28
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: AppTheme.alpha(AppTheme.veil, 0.08)
                }
            }
        }

        ListView {
            id: grid
            objectName: "programmeGrid"
            x: 250
            width: parent.width - 250
            height: parent.height
            clip: true
            focus: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalAndVerticalFlick
            contentWidth: screen.guide.gridWidth
            reuseItems: true
            model: screen.guide.channels
            onContentYChanged: if (channelList.contentY !== contentY) channelList.contentY = contentY

            Keys.onPressed: function(event) {
                let moved = false
                switch (event.key) {
                case Qt.Key_Left: moved = screen.guide.moveFocus(-1, 0); break
                case Qt.Key_Right: moved = screen.guide.moveFocus(1, 0); break
                case Qt.Key_Up: moved = screen.guide.moveFocus(0, -1); break
                case Qt.Key_Down: moved = screen.guide.moveFocus(0, 1); break
                case Qt.Key_Return:
                case Qt.Key_Enter:
                case Qt.Key_Space:
                    screen.openDetails(screen.guide.focusLane, screen.guide.focusProgramme)
                    event.accepted = true
                    return
                default: return
                }
                // At an edge the key goes on to the default move (the search field above).
                event.accepted = moved
                if (moved)
                    screen._revealFocus()
            }

            delegate: Item {
                id: lane
                required property int index
                required property string streamId
                property EpgProgrammeModel programmes: null
                objectName: "lane" + index
                width: screen.guide.gridWidth
                height: screen.guide.rowHeight

                // A lane in view asks for its guide (once per screen; the bloc queues and
                // bounds the requests), whether it was made for this row or reused from one
                // that scrolled out; a lane that leaves the view says so.
                function attach() {
                    screen.guide.bloc.loadEpgForChannel(lane.streamId)
                    lane.programmes = screen.guide.bloc.lanes.programmesOf(lane.streamId)
                }
                Component.onCompleted: lane.attach()
                ListView.onReused: lane.attach()
                ListView.onPooled: {
                    screen.guide.bloc.laneLeft(lane.streamId)
                    lane.programmes = null
                }
                Component.onDestruction: screen.guide.bloc.laneLeft(lane.streamId)

                EpgLaneBlocks {
                    id: laneBlocks
                    timeline: screen.guide
                    programmes: lane.programmes
                }

                Spinner {
                    anchors.centerIn: parent
                    visible: lane.programmes !== null && lane.programmes.loading
                    size: 24
                }
                Text {
                    objectName: "noProgramInformation"
                    anchors.verticalCenter: parent.verticalCenter
                    x: Math.max(grid.contentX, 0) + 12
                    visible: lane.programmes === null
                             || (!lane.programmes.loading && !screen.guide.hasBlocks(lane.programmes))
                    text: "No Program Information"
                    color: AppTheme.textTertiary
                    font.italic: true
                }

                // Only the blocks of the hours in view: a few per lane, added and dropped at the
                // ends as the grid scrolls sideways.
                Repeater {
                    model: laneBlocks
                    delegate: Rectangle {
                        id: block
                        required property int programme
                        required property string title
                        required property string timeText
                        required property bool running
                        required property real blockX
                        required property real blockWidth
                        readonly property bool focused: grid.activeFocus && screen.guide.focusLane === lane.index
                                                        && screen.guide.focusProgramme === programme
                        // A programme that began left of the view keeps its texts in view.
                        readonly property real inset: Math.min(Math.max(0, grid.contentX - blockX), Math.max(0, blockWidth - 68))
                        objectName: "block_" + lane.index + "_" + programme
                        x: blockX + 1
                        y: 1
                        width: Math.max(0, blockWidth - 2)
                        height: lane.height - 2
                        radius: 6
                        color: running ? AppTheme.alpha(AppTheme.primary, 0.6) : AppTheme.alpha(AppTheme.veil, 0.06)
                        border.width: focused ? 2 : 1
                        border.color: focused ? AppTheme.focus
                                              : running ? AppTheme.primary : AppTheme.alpha(AppTheme.veil, 0.12)

                        Text {
                            id: blockTitle
                            x: 8 + block.inset
                            y: 8
                            width: block.width - 16 - block.inset
                            text: block.title
                            color: AppTheme.text
                            font.bold: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            x: 8 + block.inset
                            anchors.top: blockTitle.bottom
                            anchors.topMargin: 2
                            width: block.width - 16 - block.inset
                            text: block.timeText
                            color: AppTheme.textSecondary
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }

                // One tap target per lane rather than one per block.
                TapHandler {
                    onTapped: function(point) {
                        const programme = screen.guide.programmeAtX(lane.index, point.position.x)
                        if (programme < 0)
                            return
                        screen.guide.setFocus(lane.index, programme)
                        screen.openDetails(lane.index, programme)
                    }
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: AppTheme.alpha(AppTheme.veil, 0.08)
                }

                // The arrows reached a lane without a block (no guide, or not in yet).
                Rectangle {
                    objectName: "laneFocus"
                    visible: grid.activeFocus && screen.guide.focusLane === lane.index && screen.guide.focusProgramme < 0
                    x: Math.max(grid.contentX, 0) + 1
                    y: 1
                    width: grid.width - 2
                    height: lane.height - 2
                    radius: 6
                    color: "transparent"
                    border.width: 2
                    border.color: AppTheme.focus
                }
            }
        }

        Label {
            objectName: "emptyText"
            anchors.centerIn: parent
            visible: screen.guide.channels.count === 0
            // The query is the search text as typed (untrimmed).
            text: screen.guide.query.length > 0 ? "No channels or programs match your search" : "No channels available"
            color: AppTheme.textSecondary
        }
    }

    // ---- programme details ---------------------------------------------------------------
    Popup {
        id: details
        objectName: "programmeDetails"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 520, 520)
        modal: true
        focus: true
        padding: 24
        closePolicy: Popup.CloseOnEscape

        property Item _opener
        onAboutToShow: details._opener = screen.Window.activeFocusItem
        onClosed: {
            const opener = details._opener
            details._opener = null
            if (opener && opener.visible)
                opener.forceActiveFocus()
        }

        Overlay.modal: Rectangle { color: AppTheme.alpha(AppTheme.scrim, 0.6) }
        background: DecorCard {}

        FocusScope {
            id: detailContent
            readonly property bool focusRoot: true
            // The popup's whole inner width, so long titles wrap at its edge.
            width: details.availableWidth
            implicitHeight: detailColumn.implicitHeight
            focus: true

            Keys.onPressed: function(event) {
                if (DirectionalFocus.move(detailContent.Window.activeFocusItem, event.key))
                    event.accepted = true
            }

            ColumnLayout {
                id: detailColumn
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 16
                    Image {
                        id: detailIcon
                        objectName: "detailIcon"
                        Layout.preferredWidth: 96
                        Layout.preferredHeight: 72
                        visible: screen.guide.detailIcon.length > 0 && status !== Image.Error
                        source: screen.guide.detailIcon
                        sourceSize.width: 192
                        sourceSize.height: 144
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            objectName: "detailTitle"
                            Layout.fillWidth: true
                            text: screen.guide.detailTitle
                            color: AppTheme.text
                            font: AppTheme.headlineSmall
                            wrapMode: Text.Wrap
                        }
                        Label {
                            objectName: "detailSubTitle"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: screen.guide.detailSubTitle
                            color: AppTheme.text
                            font.italic: true
                            wrapMode: Text.Wrap
                        }
                        Label {
                            objectName: "detailEpisode"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: screen.guide.detailEpisode.length > 0 ? "Episode: " + screen.guide.detailEpisode : ""
                            color: AppTheme.textSecondary
                        }
                        Label {
                            objectName: "detailCategory"
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: screen.guide.detailCategory.length > 0 ? "Category: " + screen.guide.detailCategory : ""
                            color: AppTheme.textSecondary
                            wrapMode: Text.Wrap
                        }
                    }
                }
                Label {
                    objectName: "detailTime"
                    Layout.fillWidth: true
                    text: "Time: " + screen.guide.detailTime
                    color: AppTheme.textSecondary
                }
                ScrollView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(200, descriptionText.implicitHeight)
                    clip: true
                    Label {
                        id: descriptionText
                        objectName: "detailDescription"
                        width: detailColumn.width
                        text: screen.guide.detailDescription.length > 0 ? screen.guide.detailDescription
                                                                       : "No description available."
                        color: AppTheme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    Layout.topMargin: 8
                    spacing: 12
                    DialogButton {
                        objectName: "detailClose"
                        text: "Close"
                        outlined: true
                        onActivated: details.close()
                    }
                    DialogButton {
                        objectName: "detailCatchUp"
                        visible: screen.guide.detailCatchUp !== EpgTimeline.None
                        text: screen.guide.detailCatchUp === EpgTimeline.Restart ? "Restart" : "Watch from start"
                        outlined: true
                        onActivated: {
                            details.close()
                            screen.guide.playDetailCatchUp(screen.routeRequest)
                        }
                    }
                    DialogButton {
                        objectName: "detailWatch"
                        text: "Watch Channel"
                        focus: true
                        onActivated: {
                            const lane = screen.guide.focusLane
                            details.close()
                            screen.playChannel(lane)
                        }
                    }
                }
            }
        }
    }
}
