import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// The full-screen player as a desktop player, under the real shell with real libmpv and the
// demo panel: a lost live stream is reopened behind "Reconnecting…" and given up on with a
// retry offer; media keys (the desktop's next and previous) change the channel; the mini window
// takes the picture over and gives it back.
TestCase {
    id: testCase
    name: "PlayerDesktop"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    readonly property string playerFile: "screens/player/PlayerScreen.qml"
    property var liveChannels: []

    function stack() { return findChild(shell, "stack") }
    function player() {
        const top = stack().currentItem
        return top && top.objectName === "playerScreen" ? top : null
    }
    function part(name) { return findChild(player(), name) }

    function openLive(channel) {
        const depth = stack().depth
        // The overlay stays up, so nothing moves the focus while a test looks at it.
        Router.pushScreen(playerFile, { audioOutput: "null", overlayHideMs: 3600000, isLive: true,
                                        url: PlayerControls.zapAddress(channel.itemId), title: channel.name,
                                        channel: channel })
        tryVerify(function() { return player() !== null && player().shown && stack().depth === depth + 1 }, 5000)
        const screen = player()
        tryVerify(function() { return screen._player.playing && screen._player.position > 0.5 }, 60000)
        // Short waits, so a test sees several tries.
        const reconnector = part("reconnector")
        reconnector.firstDelayMs = 200
        reconnector.maxDelayMs = 400
        return screen
    }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginDemo())
        Router.clearAndPushNamed("/favorites")
        tryCompare(stack(), "depth", 1)
        AppRoot.channelsBloc.getChannels(undefined, ChannelsBloc.Live)
        tryCompare(AppRoot.channelsBloc, "status", ChannelsBloc.ChannelsSuccess, 20000)
        const list = []
        for (let i = 0; i < AppRoot.channelsBloc.channels.count; ++i)
            list.push(AppRoot.channelsBloc.channels.get(i))
        liveChannels = list
        verify(liveChannels.length > 2)
    }

    function cleanup() {
        TestSupport.panelDrops("reset=1")
        while (player() !== null) {
            const depth = stack().depth
            Router.back()
            tryCompare(stack(), "depth", depth - 1)
        }
    }

    function test_lostLiveStreamComesBack() {
        const screen = openLive(liveChannels[0])
        const reconnector = part("reconnector")
        const notice = part("reconnectingNotice")
        verify(!notice.visible)
        // The provider restarts: the connection breaks and the first two reconnections are refused.
        TestSupport.panelDrops("live-after=1&refuse=2")
        tryVerify(function() { return notice.visible }, 20000, "Reconnecting shown")
        compare(part("reconnectingText").text, "Reconnecting\u2026")
        verify(!part("bufferingSpinner").visible)
        verify(!part("reconnectFailed").visible)
        TestSupport.panelDrops("live-after=0")
        tryVerify(function() { return reconnector.status === StreamReconnector.Idle && screen._player.playing }, 30000)
        verify(!notice.visible)
        compare(TestSupport.panelDrops(""), 2)
        compare(reconnector.attempts, 3)
        const at = screen._player.position
        tryVerify(function() { return screen._player.position > at + 1 }, 20000, "plays on")
    }

    function test_givesUpThenRetries() {
        const screen = openLive(liveChannels[1])
        const reconnector = part("reconnector")
        reconnector.giveUpMs = 1500
        TestSupport.panelDrops("live-after=1&refuse=1000")
        tryCompare(reconnector, "status", StreamReconnector.Failed, 30000)
        verify(part("reconnectFailed").visible)
        verify(!part("reconnectingNotice").visible)
        compare(part("reconnectFailedText").text, "The stream could not be reconnected")
        // A remote user lands on the retry offer.
        tryVerify(function() { return part("retryButton").activeFocus })
        TestSupport.panelDrops("reset=1")
        keyClick(Qt.Key_Return)
        tryVerify(function() { return reconnector.status === StreamReconnector.Idle && screen._player.playing }, 30000)
        verify(!part("reconnectFailed").visible)
    }

    function test_mediaKeysChangeChannel() {
        const first = liveChannels[0]
        const screen = openLive(first)
        const bloc = AppRoot.channelsBloc
        // The side list's category: the player asks for it after the first frame.
        tryVerify(function() {
            return bloc.status === ChannelsBloc.ChannelsSuccess && bloc.channels.count > 1
                && bloc.channels.get(0).categoryId === first.categoryId
        }, 20000)
        let row = -1
        for (let i = 0; i < bloc.channels.count; ++i)
            if (bloc.channels.get(i).itemId === first.itemId) row = i
        verify(row >= 0)
        const mpris = part("mpris")
        verify(mpris.live)
        tryVerify(function() { return mpris.canGoNext && mpris.canGoPrevious })
        compare(mpris.title, first.name)
        if (!mpris.registered)
            console.log("no session bus here: the bus side is tested by tst_mpris")

        mpris.nextRequested()
        const next = bloc.channels.get((row + 1) % bloc.channels.count)
        compare(screen._currentTitle, next.name)
        compare(mpris.title, next.name)
        compare(mpris.artUrl, next.icon)
        tryVerify(function() { return screen._player.playing }, 30000)
        mpris.previousRequested()
        compare(screen._currentTitle, first.name)
        mpris.previousRequested()
        compare(screen._currentTitle, bloc.channels.get((row - 1 + bloc.channels.count) % bloc.channels.count).name)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function test_miniWindow() {
        const screen = openLive(liveChannels[2])
        const engine = screen._player
        const opens = createTemporaryObject(spyComponent, testCase, { target: engine, signalName: "opened" })
        part("pipButton").activated()
        const mini = screen._miniWindow
        verify(mini !== null)
        tryVerify(function() { return mini.visible })
        verify(mini.flags & Qt.WindowStaysOnTopHint)
        verify(mini.flags & Qt.FramelessWindowHint)
        // A window of its own, not tied to the main one: it stays when the main window is closed.
        compare(mini.transientParent, null)
        const miniVideo = findChild(mini.contentItem, "miniVideo")
        // The picture moved: drawn in the mini window, not in the player, from the same stream.
        tryVerify(function() { return miniVideo.active && miniVideo.framesRendered > 5 }, 20000)
        verify(!part("video").active)
        verify(!part("overlay").visible)
        verify(engine.playing)

        // Asked again: the same window, not a second one.
        part("pipButton").activated()
        verify(screen._miniWindow === mini)

        findChild(mini.contentItem, "miniPlayPause").activated()
        tryVerify(function() { return engine.paused })
        findChild(mini.contentItem, "miniPlayPause").activated()
        tryVerify(function() { return engine.playing })

        findChild(mini.contentItem, "miniBack").activated()
        verify(screen._miniWindow === null)
        tryVerify(function() { return part("video").active })
        verify(part("overlay").visible)
        const frames = part("video").framesRendered
        tryVerify(function() { return part("video").framesRendered > frames + 5 }, 20000, "drawn here again")
        compare(opens.count, 0)
        verify(!engine.disposed)
    }

    function test_onDemandHasNoNext() {
        const depth = stack().depth
        Router.pushScreen(playerFile, { audioOutput: "null", isLive: false, title: "Demo Movie",
                                        url: TestSupport.panelUrl + "/movie/demo/demo/1.mkv" })
        tryVerify(function() { return player() !== null && player().shown && stack().depth === depth + 1 }, 5000)
        const mpris = part("mpris")
        verify(!mpris.live)
        verify(!mpris.canGoNext)
        verify(!mpris.canGoPrevious)
        compare(mpris.title, "Demo Movie")
    }
}
