import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// The guide grid under the real shell against the demo panel: opened from the Live TV
// screen's Timeline View, walked by keys from block to block across lanes, programme details,
// Watch Channel handing the guide's place to the built-in player, and the search.
TestCase {
    id: testCase
    name: "EpgTimeline"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    function stack() { return findChild(shell, "stack") }
    function topScreen() { return stack().currentItem }
    function guideScreen() {
        const item = topScreen()
        return item && item.objectName === "epgTimelineScreen" ? item : null
    }
    function part(name) { return findChild(guideScreen(), name) }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginDemo())
        TestSupport.storeWrite("settings", "stream_format", "default")
        Router.clearAndPushNamed("/favorites")
        tryCompare(stack(), "depth", 1)
    }

    function cleanup() {
        while (stack().depth > 1) {
            const depth = stack().depth
            Router.back()
            tryCompare(stack(), "depth", depth - 1, 10000)
        }
    }

    // Live TV, then its Timeline View; returns the guide screen once it stands still.
    function openGuide() {
        const request = Router.pushNamed("/live-tv")
        tryVerify(function() { return topScreen().objectName === "liveTvScreen" && topScreen().shown }, 10000)
        const live = topScreen()
        live.browser.previewPlayer.audioOutput = "null"
        findChild(live, "appBar").timelineRequested()
        tryVerify(function() { return guideScreen() !== null && guideScreen().shown && !stack().busy }, 20000)
        compare(Router.stack[Router.depth - 1], "screens/live/EpgTimelineScreen.qml")
        compare(live.browser.previewStatus, LiveTvBrowser.Idle)
        return guideScreen()
    }

    function block(lane, programme) {
        return findChild(part("programmeGrid"), "block_" + lane + "_" + programme)
    }

    function test_gridKeysDetailsAndWatch() {
        const screen = openGuide()
        const guide = screen.guide
        const grid = part("programmeGrid")
        const channels = part("channelColumn")
        verify(guide.channels.count > 0)

        // Opening position: now stands 100 px from the left; the initial channel in view.
        tryVerify(function() { return Math.abs(grid.contentX - guide.nowScrollX(grid.width)) < 1 }, 5000)
        compare(part("hourRow").x, -grid.contentX)
        verify(guide.initialRow >= 0)
        verify(findChild(part("hourRow"), "hourLabel2").current)

        // Scrolled by hand, the hour labels and the channel column follow the grid.
        grid.contentX = 1234
        compare(part("hourRow").x, -1234)
        if (guide.channels.count > 20) {
            grid.contentY = 300
            compare(channels.contentY, 300)
            channels.contentY = 140
            compare(grid.contentY, 140)
            channels.contentY = 0
        }
        // Jump to Now brings the time area back (animated), the header with it.
        mouseClick(part("jumpToNowButton"))
        tryVerify(function() { return Math.abs(grid.contentX - guide.nowScrollX(grid.width)) < 1 }, 5000)
        compare(part("hourRow").x, -grid.contentX)

        // The focus lands on a block of the initial lane once its guide arrives: the one
        // running now.
        grid.forceActiveFocus()
        tryVerify(function() { return guide.focusProgramme >= 0 }, 20000, "the focused lane has a block")
        const firstLane = guide.focusLane
        const firstBlock = guide.focusProgramme
        verify(block(firstLane, firstBlock).running)
        verify(block(firstLane, firstBlock).focused)

        // Right: the next programme along the lane; Left: back.
        keyClick(Qt.Key_Right)
        compare(guide.focusLane, firstLane)
        compare(guide.focusProgramme, firstBlock + 1)
        verify(guide.focusRect.x > block(firstLane, firstBlock).x)
        keyClick(Qt.Key_Left)
        compare(guide.focusProgramme, firstBlock)
        const at = guide.focusRect

        // Down: the next lane's block at the same time, once that lane's guide is in; lanes of
        // channels without a guide hold the lane itself, and Down goes on.
        let lane = firstLane
        do {
            keyClick(Qt.Key_Down)
            ++lane
            compare(guide.focusLane, lane)
            tryVerify(function() { return guide.programmesAt(lane) !== null && guide.programmesAt(lane).loaded }, 20000)
        } while (guide.focusProgramme < 0 && lane < firstLane + 10)
        verify(guide.focusProgramme >= 0, "a lane below has a block")
        const below = guide.focusRect
        verify(below.x <= Math.max(at.x, 0) && below.x + below.width > Math.max(at.x, 0),
               "the block below covers the same time")
        while (lane > firstLane) {
            keyClick(Qt.Key_Up)
            --lane
        }
        compare(guide.focusLane, firstLane)
        compare(guide.focusProgramme, firstBlock)

        // Far to the right along the lane: the grid scrolls to keep the focus in view.
        for (let i = 0; i < 6; ++i)
            keyClick(Qt.Key_Right)
        const far = guide.focusRect
        verify(far.x + Math.min(far.width, grid.width) <= grid.contentX + grid.width + 1)
        verify(far.x + far.width >= grid.contentX)
        while (guide.focusProgramme > firstBlock)
            keyClick(Qt.Key_Left)

        // Select: the details of the focused programme.
        keyClick(Qt.Key_Return)
        const details = findChild(screen, "programmeDetails")
        tryCompare(details, "opened", true)
        compare(findChild(details.contentItem, "detailTitle").text, block(firstLane, firstBlock).title)
        verify(findChild(details.contentItem, "detailTime").text.startsWith("Time: "))
        verify(findChild(details.contentItem, "detailDescription").text.length > 0)

        // Watch Channel: the built-in player takes the guide's place.
        const depth = Router.depth
        const name = guide.channels.data(guide.channels.index(firstLane, 0), EpgChannelModel.NameRole)
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topScreen().objectName === "playerScreen" && !stack().busy }, 20000)
        topScreen().audioOutput = "null"
        compare(Router.depth, depth)
        compare(Router.stack[Router.depth - 1], "screens/player/PlayerScreen.qml")
        verify(topScreen().isLive)
        compare(topScreen().title, name)

        // Back from the player: the Live TV screen.
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen().objectName === "liveTvScreen" && topScreen().shown }, 10000)
    }

    function test_searchFindsTitlesOfLoadedLanes() {
        const screen = openGuide()
        const guide = screen.guide
        const grid = part("programmeGrid")
        const lane = guide.initialRow
        tryVerify(function() { return guide.programmesAt(lane) !== null && guide.programmesAt(lane).loaded }, 20000)
        const programmes = guide.programmesAt(lane)
        verify(programmes.count > 0, "the initial lane has its guide")
        const streamId = guide.channels.data(guide.channels.index(lane, 0), EpgChannelModel.StreamIdRole)
        // A title of the lane's guide, drawn or not: search reads the loaded guide, not the blocks.
        const word = programmes.data(programmes.index(programmes.count - 1, 0), EpgProgrammeModel.TitleRole).split(" ")[0]
        verify(word.length > 0)

        guide.query = word
        verify(guide.channels.rowOf(streamId) >= 0, "a title word finds the channel of a loaded lane")
        verify(!part("emptyText").visible)

        guide.query = "zz-no-such-programme"
        compare(guide.channels.count, 0)
        verify(part("emptyText").visible)
        compare(part("emptyText").text, "No channels or programs match your search")

        guide.query = ""
        verify(guide.channels.count > 0)
        verify(grid.count > 0)
    }

    // The first channel with an archive and a guide, in view, its running programme focused.
    function focusArchiveLane(guide, grid) {
        let row = -1
        for (let i = 0; i < guide.channels.count && row < 0; ++i) {
            if (!guide.channels.data(guide.channels.index(i, 0), EpgChannelModel.ArchiveRole))
                continue
            grid.positionViewAtIndex(i, ListView.Beginning)
            tryVerify(function() { return guide.programmesAt(i) !== null && guide.programmesAt(i).loaded }, 20000)
            if (guide.programmesAt(i).count > 0)
                row = i
        }
        verify(row >= 0, "a channel keeps an archive and has a guide")
        guide.setFocus(row, -1)
        guide.settleFocus()
        verify(guide.focusProgramme >= 0)
        grid.forceActiveFocus()
        verify(block(row, guide.focusProgramme).running)
        return row
    }

    // By keys: Left from the running programme to the one that ended before it, Select, Left to
    // "Watch from start", Select: the recording plays in the built-in player, seekable.
    function test_watchFromStartByKeys() {
        const screen = openGuide()
        const guide = screen.guide
        const grid = part("programmeGrid")
        const row = focusArchiveLane(guide, grid)
        const running = guide.focusProgramme
        verify(running > 0, "the archive lane lists what ended before the running programme")
        keyClick(Qt.Key_Left)
        compare(guide.focusLane, row)
        compare(guide.focusProgramme, running - 1)
        const past = block(row, running - 1)
        verify(past !== null && past.focused && !past.running)

        keyClick(Qt.Key_Return)
        const details = findChild(screen, "programmeDetails")
        tryCompare(details, "opened", true)
        compare(guide.detailCatchUp, EpgTimeline.WatchFromStart)
        const fromStart = findChild(details.contentItem, "detailCatchUp")
        verify(fromStart.visible)
        compare(fromStart.text, "Watch from start")
        const watch = findChild(details.contentItem, "detailWatch")
        tryVerify(function() { return watch.activeFocus })
        // The button row has laid out the offer beside Watch Channel.
        tryVerify(function() { return fromStart.x + fromStart.width <= watch.x }, 5000)
        keyClick(Qt.Key_Left)
        tryVerify(function() { return fromStart.activeFocus }, 5000, "Left reaches Watch from start")
        const title = guide.detailTitle
        const streamId = guide.channels.data(guide.channels.index(row, 0), EpgChannelModel.StreamIdRole)

        TestSupport.panelRequests(true)
        keyClick(Qt.Key_Return)
        tryVerify(function() { return topScreen().objectName === "playerScreen" && !stack().busy }, 20000)
        const player = topScreen()
        player.audioOutput = "null"
        verify(!player.isLive)
        compare(player.title, title + " (Catch-up)")
        verify(player.url.indexOf("/timeshift/") > 0)
        // The panel was asked for this channel's recording at the programme's start.
        const pattern = new RegExp("^/timeshift/\\*\\*\\*/\\*\\*\\*/\\d+/\\d{4}-\\d\\d-\\d\\d:\\d\\d-\\d\\d/"
                                   + streamId + "\\.ts")
        tryVerify(function() { return TestSupport.panelRequests().some(function(line) { return pattern.test(line) }) },
                  10000, TestSupport.panelRequests().join("\n"))
        const video = findChild(player, "video")
        tryVerify(function() { return video.framesRendered > 0 }, 60000, "the recording draws a frame")
        tryVerify(function() { return player._player.duration > 30 }, 60000, "the recording has a length")
        player._player.seek(40)
        tryVerify(function() { return player._player.position >= 39 }, 30000, "the recording seeks")

        // Back (with the controls shown, so Back leaves): the Live TV screen.
        player.overlayHideMs = 3600000
        player._startHideTimer()
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen().objectName === "liveTvScreen" && topScreen().shown }, 10000)
    }

    function test_restartFromTheArchive() {
        const screen = openGuide()
        const guide = screen.guide
        const grid = part("programmeGrid")
        const row = focusArchiveLane(guide, grid)

        // The running programme offers Restart, played from the archive, seekable.
        keyClick(Qt.Key_Return)
        const details = findChild(screen, "programmeDetails")
        tryCompare(details, "opened", true)
        const restart = findChild(details.contentItem, "detailCatchUp")
        verify(restart.visible)
        compare(restart.text, "Restart")
        const title = guide.detailTitle
        mouseClick(restart)
        tryVerify(function() { return topScreen().objectName === "playerScreen" && !stack().busy }, 20000)
        topScreen().audioOutput = "null"
        verify(!topScreen().isLive)
        compare(topScreen().title, title + " (Catch-up)")
        verify(topScreen().url.indexOf("/timeshift/") > 0)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return topScreen().objectName === "liveTvScreen" && topScreen().shown }, 10000)
    }

    // The guide opened straight on a channel list of the test's own.
    function openGuideWith(model) {
        Router.pushScreen("screens/live/EpgTimelineScreen.qml", { channels: model, initialStreamId: "" })
        tryVerify(function() { return guideScreen() !== null && guideScreen().shown && !stack().busy }, 20000)
        return guideScreen()
    }

    function test_channelListsOfNoneAndMany_data() {
        return [ { tag: "none", count: 0 }, { tag: "50,000", count: 50000 } ]
    }

    function test_channelListsOfNoneAndMany(data) {
        const screen = openGuideWith(TestSupport.liveChannels(data.count, 700000))
        const guide = screen.guide
        const grid = part("programmeGrid")
        compare(guide.channels.count, data.count)
        compare(grid.count, data.count)
        compare(part("emptyText").visible, data.count === 0)
        grid.forceActiveFocus()
        if (data.count === 0) {
            compare(part("emptyText").text, "No channels available")
            // The keys find nothing to move to or open.
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            compare(guide.focusLane, -1)
            verify(!findChild(screen, "programmeDetails").opened)
            return
        }
        // Only lanes in view ask for their guides, at the top and at the far end.
        tryVerify(function() { return guide.programmesAt(0) !== null && guide.programmesAt(0).loaded }, 20000)
        verify(guide.bloc.lanes.count < 100, "lanes asked at the top: " + guide.bloc.lanes.count)
        grid.positionViewAtEnd()
        const last = data.count - 1
        tryVerify(function() { return guide.programmesAt(last) !== null && guide.programmesAt(last).loaded }, 20000)
        verify(guide.bloc.lanes.count < 200, "lanes asked in all: " + guide.bloc.lanes.count)
        compare(part("channelColumn").contentY, grid.contentY)
        tryVerify(function() { return findChild(grid, "lane" + last) !== null })
        verify(findChild(findChild(grid, "lane" + last), "noProgramInformation").visible)
        // The arrows move from the last lane.
        guide.setFocus(last, -1)
        keyClick(Qt.Key_Up)
        compare(guide.focusLane, last - 1)
    }

    // Lanes whose guides panels send broken, and one that stalls for a minute: each lane shows
    // what it has, the arrows move across them meanwhile, and the stalled lane stops waiting.
    function test_oddLanesKeepTheGridWorking() {
        const first = 710001
        const now = Math.floor(Date.now() / 1000)
        function at(hours) { return String(now + Math.round(hours * 3600)) }
        function script(lane, entries) {
            TestSupport.setGuideScript(String(first + lane), 0, JSON.stringify({ epg_listings: entries }))
        }
        script(0, [ { title: Qt.btoa("Fine"), start_timestamp: at(-0.5), stop_timestamp: at(0.5) } ])
        TestSupport.setGuideScript(String(first + 1), 60000)
        // Broken Base64, overlapping times.
        script(2, [ { title: "QWxw@GE=", start_timestamp: at(-0.5), stop_timestamp: at(1) },
                    { title: Qt.btoa("Over"), start_timestamp: at(0), stop_timestamp: at(2) } ])
        // Zero length, unreadable times: nothing to place.
        script(3, [ { title: Qt.btoa("Blink"), start_timestamp: at(0), stop_timestamp: at(0) },
                    { title: Qt.btoa("Junk"), start: "soon", end: "later" } ])
        // Thirty hours: one block past the end of the axis.
        script(4, [ { title: Qt.btoa("Marathon"), start_timestamp: at(-1), stop_timestamp: at(29) } ])

        const screen = openGuideWith(TestSupport.liveChannels(5, first))
        const guide = screen.guide
        guide.bloc.guideTimeoutMs = 5000
        const grid = part("programmeGrid")
        for (const row of [0, 2, 3, 4])
            tryVerify(function() { return guide.programmesAt(row) !== null && guide.programmesAt(row).loaded }, 20000)
        verify(guide.programmesAt(1).loading, "lane 1 still waits")

        // By keys across the lanes while lane 1 waits.
        grid.forceActiveFocus()
        guide.setFocus(0, -1)
        guide.settleFocus()
        compare(block(0, guide.focusProgramme).title, "Fine")
        keyClick(Qt.Key_Down)
        compare(guide.focusLane, 1)
        compare(guide.focusProgramme, -1)
        verify(findChild(findChild(grid, "lane1"), "laneFocus").visible)
        keyClick(Qt.Key_Down)
        compare(guide.focusLane, 2)
        verify(guide.focusProgramme >= 0)
        compare(block(2, 0).title, "QWxw@GE=")
        compare(block(2, 1).title, "Over")
        verify(!findChild(findChild(grid, "lane2"), "noProgramInformation").visible)
        verify(findChild(findChild(grid, "lane3"), "noProgramInformation").visible)
        compare(block(4, 0).title, "Marathon")
        compare(block(4, 0).width, 30 * guide.hourWidth - 2)
        keyClick(Qt.Key_Return)
        const details = findChild(screen, "programmeDetails")
        tryCompare(details, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(details, "opened", false)

        // The stalled lane gives up: no spinner, the Part's text, and it is not asked again.
        tryVerify(function() { return !guide.programmesAt(1).loading }, 20000)
        const stalled = findChild(grid, "lane1")
        verify(findChild(stalled, "noProgramInformation").visible)
        compare(guide.bloc.inFlight, 0)
    }
}
