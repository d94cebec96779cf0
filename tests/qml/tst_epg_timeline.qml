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
        tryVerify(function() { return block(lane, 0) !== null }, 20000, "the initial lane has its guide")
        const streamId = guide.channels.data(guide.channels.index(lane, 0), EpgChannelModel.StreamIdRole)
        const word = block(lane, 0).title.split(" ")[0]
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

    function test_restartFromTheArchive() {
        const screen = openGuide()
        const guide = screen.guide
        const grid = part("programmeGrid")
        // The first channel with an archive and a guide.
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
}
