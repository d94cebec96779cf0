import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// The full-screen player under the real shell, with real libmpv playing the demo panel's
// media: the key table, the overlay timer, mute, speed, picture modes, track sheets, shared and
// owned engines, zapping from the side list, the on-demand result through the router, and the
// player choice sheet.
TestCase {
    id: testCase
    name: "PlayerScreen"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    // Stands for the live browser's preview: it owns an engine and draws it.
    MpvVideo {
        id: preview
        width: 320
        height: 180
        z: -1
        engine: previewEngine
    }
    PlayerEngine {
        id: previewEngine
        audioOutput: "null"
    }

    readonly property string movieUrl: TestSupport.panelUrl + "/movie/demo/demo/1.mkv"
    readonly property string playerFile: "screens/player/PlayerScreen.qml"
    property var liveChannels: []

    function stack() { return findChild(shell, "stack") }
    function player() {
        const top = stack().currentItem
        return top && top.objectName === "playerScreen" ? top : null
    }
    function part(name) { return findChild(player(), name) }

    function openPlayer(props) {
        const depth = stack().depth
        Router.pushScreen(playerFile, Object.assign({ audioOutput: "null" }, props))
        tryVerify(function() { return player() !== null && player().shown && stack().depth === depth + 1 }, 5000)
        return player()
    }
    function openMovie(extra) {
        const screen = openPlayer(Object.assign({ url: movieUrl, title: "Demo Movie", isLive: false }, extra ?? {}))
        tryVerify(function() { return screen._player.playing && screen._player.duration > 0 }, 60000)
        return screen
    }
    function waitHidden(screen) {
        tryCompare(screen, "_controlsVisible", false, 5000)
        tryVerify(function() { return !part("overlay").visible })
    }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginDemo())
        // Short playlist requests show in the panel's log as soon as they are made.
        TestSupport.storeWrite("settings", "stream_format", "m3u8")
        // A plain screen under the player, so nothing navigates away during the tests.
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
        MessageBars.hide()
        ExternalPlayerService.playerMode = "builtin"
        while (player() !== null) {
            const depth = stack().depth
            Router.back()
            tryCompare(stack(), "depth", depth - 1)
        }
    }

    function test_keyTable() {
        const screen = openMovie()
        const engine = screen._player
        tryVerify(function() { return part("playPauseButton").activeFocus })

        // Shown: Space toggles.
        keyClick(Qt.Key_Space)
        tryVerify(function() { return engine.paused })
        verify(part("centrePlayButton").visible)
        keyClick(Qt.Key_Space)
        tryVerify(function() { return engine.playing })

        // Hidden: Space only shows the overlay.
        screen.overlayHideMs = 400
        screen._startHideTimer()
        waitHidden(screen)
        // No hidden button holds the keys.
        verify(!part("playPauseButton").activeFocus)
        keyClick(Qt.Key_Space)
        compare(screen._controlsVisible, true)
        verify(engine.playing)

        // Hidden, on demand: the arrows skip 10 s.
        waitHidden(screen)
        let before = engine.position
        keyClick(Qt.Key_Right)
        tryVerify(function() { return engine.position >= before + 8 }, 10000, "skipped forward")
        verify(screen._controlsVisible)
        waitHidden(screen)
        before = engine.position
        keyClick(Qt.Key_Left)
        tryVerify(function() { return engine.position <= before - 8 }, 10000, "skipped back")

        // Shown: the arrows move the focus and do not seek.
        tryVerify(function() { return part("playPauseButton").activeFocus })
        before = engine.position
        keyClick(Qt.Key_Right)
        verify(part("replayButton").activeFocus)
        verify(Math.abs(engine.position - before) < 5)

        // Hidden: Up and Down step the volume within 0 and 100.
        waitHidden(screen)
        keyClick(Qt.Key_Up)
        tryCompare(engine, "volume", 100)
        verify(screen._controlsVisible)
        engine.setVolume(3)
        tryCompare(engine, "volume", 3)
        waitHidden(screen)
        keyClick(Qt.Key_Down)
        tryCompare(engine, "volume", 0)
        waitHidden(screen)
        keyClick(Qt.Key_Down)
        waitHidden(screen)
        keyClick(Qt.Key_Up)
        tryCompare(engine, "volume", 5)

        // Escape: hidden shows, shown closes.
        const depth = stack().depth
        waitHidden(screen)
        keyClick(Qt.Key_Escape)
        verify(screen._controlsVisible)
        compare(stack().depth, depth)
        verify(player() === screen)
        keyClick(Qt.Key_Escape)
        tryCompare(stack(), "depth", depth - 1)
    }

    function test_liveArrowsDoNotSeek() {
        const channel = liveChannels[0]
        const screen = openPlayer({ url: PlayerControls.zapAddress(channel.itemId), title: channel.name, isLive: true })
        tryVerify(function() { return screen._player.playing }, 60000)
        verify(!part("progressRow").visible)
        verify(part("liveTag").visible)
        screen.overlayHideMs = 300
        screen._startHideTimer()
        waitHidden(screen)
        const seeks = screen._player.position
        keyClick(Qt.Key_Left)
        compare(screen._controlsVisible, true)
        verify(screen._player.position - seeks < 5)
    }

    function test_overlayHidesAndComesBack() {
        const screen = openMovie({ overlayHideMs: 600 })
        verify(part("overlay").visible)
        waitHidden(screen)
        // The screen keeps the keys while the buttons are hidden, and Return on a hidden
        // overlay only brings it back.
        verify(screen.activeFocus)
        verify(!part("playPauseButton").activeFocus)
        keyClick(Qt.Key_Return)
        verify(part("overlay").visible)
        verify(screen._player.playing)
        tryVerify(function() { return part("playPauseButton").activeFocus }, 3000, "focus back on play/pause")
        waitHidden(screen)
        keyClick(Qt.Key_A)
        verify(part("overlay").visible)
        tryVerify(function() { return part("playPauseButton").activeFocus }, 3000, "focus back on play/pause")
        waitHidden(screen)
        mouseMove(screen, 300, 300)
        mouseMove(screen, 320, 310)
        verify(part("overlay").visible)
        waitHidden(screen)
        mouseClick(screen, 600, 300)
        verify(part("overlay").visible)
    }

    function test_muteSpeedPictureModes() {
        const screen = openMovie()
        const engine = screen._player
        engine.setVolume(35)
        tryCompare(engine, "volume", 35)
        part("volumeButton").activated()
        tryCompare(engine, "volume", 0)
        compare(part("volumeButton").icon, "volume_off")
        part("volumeButton").activated()
        tryCompare(engine, "volume", 100)

        const labels = []
        for (let i = 0; i < 4; ++i) {
            part("speedButton").activated()
            labels.push(part("speedButton").label)
            tryCompare(engine, "rate", screen._playbackSpeed)
        }
        compare(labels, ["1.25x", "1.5x", "2.0x", "1.0x"])

        const announced = []
        const modes = []
        for (let i = 0; i < 5; ++i) {
            part("pictureModeButton").activated()
            verify(MessageBars.shown)
            announced.push(MessageBars.text)
            modes.push(part("video").pictureMode)
        }
        compare(announced, ["Aspect Ratio: Zoom", "Aspect Ratio: 16:9", "Aspect Ratio: 4:3",
                            "Aspect Ratio: Original", "Aspect Ratio: Fill"])
        compare(modes, [MpvVideo.Zoom, MpvVideo.Ratio16x9, MpvVideo.Ratio4x3, MpvVideo.Original, MpvVideo.Fill])
        // The announcement is brief.
        tryCompare(MessageBars, "shown", false, 3000)
    }

    function sheetRows() {
        const sheet = findChild(player(), "trackSheet")
        const list = findChild(sheet.contentItem, "trackList")
        const rows = []
        for (let i = 0; i < list.count; ++i) {
            list.currentIndex = i
            const row = list.itemAtIndex(i)
            rows.push(row)
        }
        return rows
    }
    function labels(rows) { return rows.map(function(row) { return row.label }) }

    function test_trackSheets() {
        const screen = openMovie()
        const engine = screen._player
        tryVerify(function() { return engine.audioTracks.length === 4 && engine.subtitleTracks.length === 3 }, 10000)
        const sheet = findChild(screen, "trackSheet")

        part("audioButton").activated()
        tryCompare(sheet, "opened", true)
        compare(sheet.title, "Audio Tracks")
        let rows = sheetRows()
        compare(labels(rows), ["Audio Track", "Audio Track", "eng", "fra"])
        const french = rows[3].trackId
        verify(french !== engine.selectedAudioTrack)
        rows[3].forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(sheet, "visible", false)
        tryCompare(engine, "selectedAudioTrack", french)
        tryVerify(function() { return part("playPauseButton").activeFocus })

        part("subtitlesButton").activated()
        tryCompare(sheet, "opened", true)
        compare(sheet.title, "Subtitles")
        rows = sheetRows()
        compare(labels(rows), ["Off", "Subtitle", "Subtitle", "eng"])
        const english = rows[3].trackId
        mouseClick(rows[3])
        tryCompare(engine, "selectedSubtitleTrack", english)
        tryCompare(sheet, "visible", false)

        part("subtitlesButton").activated()
        tryCompare(sheet, "opened", true)
        rows = sheetRows()
        verify(rows[3].selected)
        mouseClick(rows[0])
        tryCompare(engine, "selectedSubtitleTrack", "no")
        part("subtitlesButton").activated()
        tryCompare(sheet, "opened", true)
        verify(sheetRows()[0].selected)
        // Dismissed: the choice stays.
        keyClick(Qt.Key_Escape)
        tryCompare(sheet, "visible", false)
        compare(engine.selectedSubtitleTrack, "no")
        verify(player() === screen)
    }

    function test_sharedEngineOutlivesScreen() {
        previewEngine.openLive(PlayerControls.zapAddress(liveChannels[0].itemId))
        tryVerify(function() { return previewEngine.playing }, 60000)
        const screen = openPlayer({ url: "ignored", title: "Preview", isLive: true, sharedEngine: previewEngine })
        verify(screen._player === previewEngine)
        verify(screen._adoptedEngine)
        tryVerify(function() { return part("video").active })
        const depth = stack().depth
        keyClick(Qt.Key_Escape)
        tryCompare(stack(), "depth", depth - 1)
        verify(!previewEngine.disposed)
        verify(previewEngine.playing)
        tryVerify(function() { return preview.active })
        const at = previewEngine.position
        tryVerify(function() { return previewEngine.position > at + 0.5 }, 10000, "the preview goes on")
        previewEngine.stop()
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function test_ownedEngineIsDisposed() {
        const screen = openMovie()
        verify(!screen._adoptedEngine)
        // The engine goes with the screen; its disposal is what shows the stream was let go.
        const disposal = createTemporaryObject(spyComponent, testCase,
                                               { target: screen._player, signalName: "disposedChanged" })
        keyClick(Qt.Key_Escape)
        tryCompare(disposal, "count", 1)
    }

    function test_zappingFromSideList() {
        const first = liveChannels[0]
        const states = createTemporaryObject(spyComponent, testCase,
                                             { target: AppRoot.channelsBloc, signalName: "stateEmitted" })
        const screen = openPlayer({ url: PlayerControls.zapAddress(first.itemId), title: first.name, isLive: true,
                                    channel: first })
        // The side list asks for the channel's category after the first frame.
        tryVerify(function() { return states.count >= 2 && AppRoot.channelsBloc.status === ChannelsBloc.ChannelsSuccess }, 20000)
        const bloc = AppRoot.channelsBloc
        verify(bloc.channels.count > 1 && bloc.channels.count < liveChannels.length)
        for (let i = 0; i < bloc.channels.count; ++i)
            compare(bloc.channels.get(i).categoryId, first.categoryId)
        const list = part("sideChannelList")
        verify(!list.visible)
        part("channelListButton").activated()
        verify(list.visible)
        compare(part("channelListButton").icon, "playlist_remove")
        const rows = findChild(list, "channelList")
        tryVerify(function() { return rows.count > 1 && rows.itemAtIndex(0) !== null })
        // The row named like the title is the current one.
        let current = -1
        for (let i = 0; i < rows.count; ++i)
            if (AppRoot.channelsBloc.channels.get(i).name === first.name) { current = i; break }
        verify(current >= 0)
        verify(rows.itemAtIndex(current).current)

        const target = current === 0 ? 1 : 0
        tryVerify(function() { return rows.itemAtIndex(target) !== null })
        const next = AppRoot.channelsBloc.channels.get(target)
        TestSupport.panelRequests(true)
        // As a remote does: the list has the focus once it opens; move and select.
        tryVerify(function() { return rows.itemAtIndex(0).activeFocus })
        for (let i = 0; i < target; ++i)
            keyClick(Qt.Key_Down)
        verify(rows.itemAtIndex(target).activeFocus)
        keyClick(Qt.Key_Return)
        compare(findChild(screen, "titleText").text, next.name)
        tryVerify(function() {
            return TestSupport.panelRequests().some(function(line) {
                // The panel masks the password in its log; the demo user name is the same word.
                return line.indexOf("/***/***/" + next.itemId + ".m3u8") === 0
            })
        }, 10000, "the new stream was opened")
        tryVerify(function() { return rows.itemAtIndex(target).current })
        // The list stays open after a switch.
        verify(list.visible)

        // A channel without a name is "Live TV"; one without a stream id changes nothing.
        screen._onChannelSelected({ itemId: liveChannels[2].itemId })
        compare(findChild(screen, "titleText").text, "Live TV")
        screen._onChannelSelected({ name: "Nowhere" })
        compare(findChild(screen, "titleText").text, "Live TV")

        findChild(list, "closeChannelList").activated()
        verify(!list.visible)
    }

    // Declared once: a spy made per test would stay connected to the router after it goes.
    SignalSpy {
        id: closed
        target: Router
        signalName: "screenClosed"
    }

    function test_resultThroughTheRouter() {
        closed.clear()
        // The overlay stays up, so Escape leaves even when a busy machine takes long to play.
        const movie = openMovie({ overlayHideMs: 3600000 })
        const request = movie.routeRequest
        verify(request > 0)
        tryVerify(function() { return movie._player.position > 1 }, 10000)
        keyClick(Qt.Key_Escape)
        tryCompare(closed, "count", 1, 20000)
        compare(closed.signalArguments[0][0], request)
        const result = closed.signalArguments[0][1]
        compare(result.length, 2)
        verify(result[0] > 1 && result[0] < 60, "position " + result[0])
        verify(Math.abs(result[1] - 60) < 2, "duration " + result[1])

        // Live: no result.
        const live = openPlayer({ url: PlayerControls.zapAddress(liveChannels[0]), title: "Live", isLive: true })
        const liveRequest = live.routeRequest
        keyClick(Qt.Key_Escape)
        tryCompare(closed, "count", 2)
        compare(closed.signalArguments[1][0], liveRequest)
        compare(closed.signalArguments[1][1], undefined)
    }

    // What the player service reports, in order, with whether the player was on the stack yet.
    Connections {
        id: playSteps
        target: ExternalPlayerService
        property var seen: []
        function onPlayStarting(request: int, choice: int) {
            playSteps.seen.push(["starting", request, choice, testCase.player() !== null])
        }
        function onPlayFinished(request: int, result: var) {
            playSteps.seen.push(["finished", request, result])
        }
    }

    function test_choiceSheet() {
        const sheet = findChild(shell, "playerChoiceSheet")
        verify(sheet !== null)
        ExternalPlayerService.playerMode = "ask"
        playSteps.seen = []
        // The overlay stays up, so Escape leaves even when a busy machine takes long to play.
        const properties = { audioOutput: "null", isLive: false, overlayHideMs: 3600000 }

        // Dismissed: nothing starts and the request ends without a result.
        const dismissed = ExternalPlayerService.play("Demo Movie", movieUrl, properties)
        tryCompare(sheet, "opened", true)
        verify(findChild(sheet.contentItem, "builtInChoice").activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(sheet, "visible", false)
        tryCompare(playSteps.seen, "length", 1)
        compare(playSteps.seen[0], ["finished", dismissed, undefined])
        verify(player() === null)

        // Built-in chosen with Select: the caller hears of it before the player is pushed; the
        // player's result ends the request.
        const chosen = ExternalPlayerService.play("Demo Movie", movieUrl, properties)
        verify(chosen !== dismissed)
        tryCompare(sheet, "opened", true)
        tryVerify(function() { return findChild(sheet.contentItem, "builtInChoice").activeFocus })
        keyClick(Qt.Key_Return)
        tryCompare(sheet, "visible", false)
        tryVerify(function() { return player() !== null && player().shown }, 5000)
        compare(playSteps.seen[1], ["starting", chosen, ExternalPlayerService.BuiltIn, false])
        compare(part("titleText").text, "Demo Movie")
        const screen = player()
        tryVerify(function() { return screen._player.position > 1 }, 60000)
        keyClick(Qt.Key_Escape)
        // Leaving disposes the engine first; a loaded two-core machine may take seconds.
        tryCompare(playSteps.seen, "length", 3, 20000)
        compare(playSteps.seen[2][0], "finished")
        compare(playSteps.seen[2][1], chosen)
        compare(playSteps.seen[2][2].length, 2)
        verify(playSteps.seen[2][2][0] > 1)
    }

    function test_externalFailureNotification() {
        ExternalPlayerService.launchExternal("no address at all")
        tryCompare(MessageBars, "shown", true)
        compare(MessageBars.title, "No External Player Found")
        compare(MessageBars.text, "Please install VLC, MX Player, or another video player app.")
    }
}
