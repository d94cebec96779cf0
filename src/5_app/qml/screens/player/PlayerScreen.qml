pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core
import Tessel.Player
import Tessel

// The full-screen player, pushed with Router.pushScreen("screens/player/PlayerScreen.qml", {...})
// (ExternalPlayerService.play does so when the built-in player is chosen):
//   url            the address to open (ignored with sharedEngine); never shown or logged;
//   title          the title shown in the control row;
//   isLive         live mode (LIVE tag, side channel list, no seeking) or on-demand mode;
//   sharedEngine   an engine already playing (the live preview's); shown as it is, never
//                  paused or disposed here, so the caller's preview goes on afterwards;
//   channel        the live channel (a row of a catalogue list); its categoryId fills the
//                  side list.
// Its result (Router.screenClosed) in on-demand mode: [position, duration] in seconds as the
// screen goes, for the continue-watching record; none in live mode.
// Key decisions, the duration text, speed, volume and picture-mode steps live in PlayerControls.
AppScreen {
    id: screen
    objectName: "playerScreen"

    property string url
    property string title
    property bool isLive: false
    property PlayerEngine sharedEngine: null
    property catalogueItem channel
    // On-demand mode: where to start, in seconds (a resumed film); 0 starts at the beginning.
    property real startPosition: 0
    // Tests shorten the overlay time and silence the audio; the application never sets these.
    property int overlayHideMs: PlayerControls.overlayHideMs
    property string audioOutput: ""

    property PlayerEngine _player: null
    property bool _adoptedEngine: false
    property bool _controlsVisible: true
    property bool _channelListVisible: false
    property string _currentTitle
    // True while the mini window (the desktop's picture-in-picture) shows the picture.
    property bool _inPictureInPicture: false
    property MiniPlayerWindow _miniWindow: null
    property real _playbackSpeed: 1.0
    property int _aspectIndex: 1
    property bool _zapPending: false
    // The channel playing now (its stream id and logo), for the desktop's next/previous and artwork.
    property string _currentStreamId
    property string _currentArt
    property bool _left: false

    // The player's sizes are drawn for a 1280 x 720 window; a TV at 1080p gets them larger.
    readonly property real _u: Math.max(1, Math.min(width / 1280, height / 720))
    readonly property bool _phone: ScreenSize.isMobile

    function _formatDuration(seconds: real): string {
        return PlayerControls.formatDuration(seconds)
    }

    function _startHideTimer() {
        hideTimer.stop()
        const wasHidden = !_controlsVisible
        _controlsVisible = true
        if (wasHidden)
            screen.afterFrame(function() {
                // Given up, the retry offer keeps the focus: it is what a remote user needs.
                if (reconnector.status === StreamReconnector.Failed)
                    retryButton.forceActiveFocus()
                else
                    playPauseButton.forceActiveFocus()
            })
        hideTimer.start()
    }

    function _onInteraction() {
        _startHideTimer()
    }

    function _seekBy(delta: real) {
        if (_player)
            _player.seek(Math.max(0, _player.position + delta))
    }

    function _toggleMute() {
        _startHideTimer()
        _player.setVolume(PlayerControls.toggleMuteVolume(_player.volume))
    }

    function _changeSpeed() {
        _startHideTimer()
        _playbackSpeed = PlayerControls.nextSpeed(_playbackSpeed)
        _player.setRate(_playbackSpeed)
    }

    function _toggleAspectRatio() {
        _aspectIndex = PlayerControls.nextPictureMode(_aspectIndex)
        MessageBars.hide()
        MessageBars.show("", "Aspect Ratio: " + PlayerControls.pictureModes[_aspectIndex], AppTheme.surface, 800)
        _startHideTimer()
    }

    function _showTracksSelection() {
        _startHideTimer()
        trackSheet.title = "Subtitles"
        trackSheet.withOff = true
        trackSheet.fallbackLabel = "Subtitle"
        trackSheet.tracks = _player.subtitleTracks
        trackSheet.selectedId = _player.selectedSubtitleTrack
        trackSheet.audio = false
        trackSheet.open()
    }

    function _showAudioTracksSelection() {
        _startHideTimer()
        trackSheet.title = "Audio Tracks"
        trackSheet.withOff = false
        trackSheet.fallbackLabel = "Audio Track"
        trackSheet.tracks = _player.audioTracks
        trackSheet.selectedId = _player.selectedAudioTrack
        trackSheet.audio = true
        trackSheet.open()
    }

    function _onChannelSelected(channel: var) {
        const address = PlayerControls.zapAddress(channel.itemId)
        if (address.length === 0)
            return
        const name = channel.name
        _currentTitle = typeof name === "string" && name.length > 0 ? name : "Live TV"
        _currentStreamId = channel.itemId
        _currentArt = channel.icon ?? ""
        _zapPending = true
        // Another channel: whatever was lost of the previous one is not reopened.
        reconnector.cancel()
        _player.openLive(address)
    }

    // Media keys and desktop widgets: the next or previous channel of the side list's category.
    function _zapBy(step: int) {
        const bloc = AppRoot.channelsBloc
        if (!isLive || bloc.status !== ChannelsBloc.ChannelsSuccess || bloc.catalogue !== ChannelsBloc.Live)
            return
        const row = PlayerControls.neighbourRow(bloc.channels, _currentStreamId, _currentTitle, step)
        if (row >= 0)
            _onChannelSelected(bloc.channels.get(row))
    }

    // The picture moves into a small window above all others; asked again, the open one comes
    // to the front instead of a second one.
    function _openMiniWindow() {
        if (!_player || _player.disposed)
            return
        if (_miniWindow) {
            _miniWindow.raise()
            _miniWindow.requestActivate()
            return
        }
        _miniWindow = miniComponent.createObject(null, { engine: _player })
        _inPictureInPicture = _miniWindow !== null
    }

    // The picture comes back to this screen; `showMain` brings the main window back too (it may
    // have been closed while the mini window played).
    function _closeMiniWindow(showMain: bool) {
        if (!_miniWindow)
            return
        const mini = _miniWindow
        _miniWindow = null
        _inPictureInPicture = false
        mini.destroy()
        const window = screen.Window.window
        if (showMain && window) {
            window.show()
            window.raise()
            window.requestActivate()
            _startHideTimer()
        }
    }

    function _close() {
        Router.back()
    }

    // The leaving order: timer, wake lock, then the engine unless it is borrowed.
    function _leave() {
        if (_left)
            return
        _left = true
        hideTimer.stop()
        wakeLock.disable()
        _closeMiniWindow(false)
        if (_player && !_adoptedEngine)
            _player.dispose()
    }

    Component.onCompleted: {
        _currentTitle = title
        _currentStreamId = channel.itemId
        _currentArt = channel.icon
        wakeLock.enable()
        _startHideTimer()
        if (sharedEngine) {
            _player = sharedEngine
            _adoptedEngine = true
        } else {
            _player = engineComponent.createObject(screen, { audioOutput: screen.audioOutput })
            if (isLive)
                _player.openLive(url)
            else
                _player.openAt(url, startPosition)
        }
        const categoryId = channel.categoryId
        if (isLive && categoryId.length > 0)
            screen.afterFrame(function() { AppRoot.channelsBloc.getChannels(categoryId, ChannelsBloc.Live) })
    }
    // While the engine still plays: the position where the user left.
    onClosing: {
        if (!isLive && _player)
            setResult([_player.position, _player.duration])
    }
    StackView.onRemoved: _leave()
    Component.onDestruction: _leave()

    Keys.onPressed: function(event) {
        const decision = PlayerControls.keyAction(event.key, _controlsVisible, isLive)
        event.accepted = decision.consumed
        // Repeats are swallowed where the press would be, so holding Escape cannot fall
        // through to the shell and leave.
        if (event.isAutoRepeat)
            return
        switch (decision.action) {
        case PlayerControls.ShowOverlay:
        case PlayerControls.RestartTimer:
            break
        case PlayerControls.TogglePlayPause: _player.togglePlayPause(); break
        case PlayerControls.Play: _player.play(); break
        case PlayerControls.Pause: _player.pause(); break
        case PlayerControls.SeekBackward: _seekBy(-10); break
        case PlayerControls.SeekForward: _seekBy(10); break
        case PlayerControls.VolumeUp: _player.setVolume(PlayerControls.stepVolume(_player.volume, 5)); break
        case PlayerControls.VolumeDown: _player.setVolume(PlayerControls.stepVolume(_player.volume, -5)); break
        case PlayerControls.Close:
            _close()
            return
        }
        _startHideTimer()
    }

    Component {
        id: engineComponent
        PlayerEngine {}
    }

    Component {
        id: miniComponent
        MiniPlayerWindow {
            onBackRequested: screen._closeMiniWindow(true)
            // Closed by the window manager: the picture comes back; the main window stays as it is.
            onClosing: screen._closeMiniWindow(false)
        }
    }

    ScreenWakeLock {
        id: wakeLock
    }

    // On the desktop's media-player bus while the screen is up.
    MprisPlayer {
        id: mpris
        objectName: "mpris"
        engine: screen._player
        active: !screen._left
        title: screen._currentTitle
        artUrl: screen._currentArt
        live: screen.isLive
        canGoNext: AppRoot.channelsBloc.status === ChannelsBloc.ChannelsSuccess
                   && AppRoot.channelsBloc.catalogue === ChannelsBloc.Live
                   && AppRoot.channelsBloc.channels.count > 1
        canGoPrevious: canGoNext
        onNextRequested: screen._zapBy(1)
        onPreviousRequested: screen._zapBy(-1)
        onRaiseRequested: {
            const window = screen.Window.window
            if (window) {
                window.show()
                window.raise()
                window.requestActivate()
            }
        }
    }

    // A stream lost while it plays is opened again, with growing pauses, until it gives up.
    StreamReconnector {
        id: reconnector
        objectName: "reconnector"
        engine: screen._player
        onStatusChanged: {
            if (status === StreamReconnector.Failed && screen.shown)
                retryButton.forceActiveFocus()
            else if (status !== StreamReconnector.Failed && retryButton.activeFocus)
                screen._startHideTimer()
        }
    }

    Timer {
        id: hideTimer
        interval: screen.overlayHideMs
        onTriggered: {
            if (!screen.shown)
                return
            // A hidden item keeps the keyboard focus, and a hidden button must not act on
            // Return: the keys go to the screen until the overlay is back.
            if (overlay.activeFocus)
                keySink.forceActiveFocus()
            screen._controlsVisible = false
        }
    }

    Item {
        id: keySink
        objectName: "keySink"
    }

    Connections {
        target: screen._player
        function onOpened(ok: bool) {
            if (!screen._zapPending || !screen.shown)
                return
            screen._zapPending = false
            screen._startHideTimer()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    MpvVideo {
        id: video
        objectName: "video"
        anchors.fill: parent
        engine: screen._player
        pictureMode: screen._aspectIndex
    }

    // Taps and mouse movement bring the overlay back; a tap never hides it.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onPositionChanged: screen._onInteraction()
        onClicked: screen._onInteraction()
    }

    PlayerSpinner {
        objectName: "bufferingSpinner"
        anchors.centerIn: parent
        size: 56 * screen._u
        visible: screen._player !== null && screen._player.buffering
                 && reconnector.status === StreamReconnector.Idle
    }

    // Over the last picture while a lost stream is being reopened.
    Rectangle {
        objectName: "reconnectingNotice"
        anchors.centerIn: parent
        visible: reconnector.status === StreamReconnector.Reconnecting
        width: reconnectingRow.implicitWidth + 40 * screen._u
        height: reconnectingRow.implicitHeight + 24 * screen._u
        radius: 12 * screen._u
        color: AppTheme.alpha(AppTheme.scrim, 0.6)
        Row {
            id: reconnectingRow
            anchors.centerIn: parent
            spacing: 14 * screen._u
            PlayerSpinner {
                anchors.verticalCenter: parent.verticalCenter
                size: 28 * screen._u
            }
            Text {
                objectName: "reconnectingText"
                anchors.verticalCenter: parent.verticalCenter
                text: "Reconnecting\u2026"
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 18 * screen._u
                font.bold: true
            }
        }
    }

    // Phone, live: the channel stays named while the overlay is hidden.
    Rectangle {
        objectName: "phoneTag"
        visible: screen._phone && screen.isLive && !screen._inPictureInPicture
        x: 12; y: 12
        width: phoneTagRow.implicitWidth + 16
        height: phoneTagRow.implicitHeight + 8
        radius: 6
        color: AppTheme.alpha(AppTheme.scrim, 0.5)
        Row {
            id: phoneTagRow
            anchors.centerIn: parent
            spacing: 6
            Rectangle { width: 8; height: 8; radius: 4; color: "red"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                width: Math.min(implicitWidth, 120)
                text: screen._currentTitle
                elide: Text.ElideRight
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 11
                font.bold: true
            }
        }
    }

    FocusScope {
        id: overlay
        objectName: "overlay"
        anchors.fill: parent
        focus: true
        visible: screen._controlsVisible && !screen._inPictureInPicture

        Rectangle {
            width: parent.width
            height: 100 * screen._u
            gradient: Gradient {
                GradientStop { position: 0; color: AppTheme.alpha(AppTheme.scrim, 0.7) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 160 * screen._u
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: AppTheme.alpha(AppTheme.scrim, 0.8) }
            }
        }

        Item {
            id: safeArea
            anchors.fill: parent
            // The side list covers the left edge; the controls move beside it.
            anchors.leftMargin: 24 * screen._u + (sideList.visible ? sideList.width : 0)
            anchors.rightMargin: 24 * screen._u
            anchors.topMargin: 16 * screen._u
            anchors.bottomMargin: 16 * screen._u

            Row {
                spacing: 8 * screen._u
                PlayerControlButton {
                    objectName: "backButton"
                    unit: screen._u
                    icon: "arrow_back"
                    onActivated: screen._close()
                    onActiveFocusChanged: screen._startHideTimer()
                }
                PlayerControlButton {
                    objectName: "channelListButton"
                    visible: screen.isLive
                    unit: screen._u
                    icon: screen._channelListVisible ? "playlist_remove" : "playlist_play"
                    onActivated: screen._channelListVisible = !screen._channelListVisible
                    onActiveFocusChanged: screen._startHideTimer()
                }
            }

            Column {
                anchors.bottom: parent.bottom
                width: parent.width
                spacing: 8 * screen._u

                Row {
                    objectName: "liveTag"
                    visible: screen.isLive
                    spacing: 8 * screen._u
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8 * screen._u; height: width; radius: width / 2
                        color: AppTheme.primary
                    }
                    Text {
                        text: "LIVE"
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 13 * screen._u
                        font.bold: true
                    }
                }

                Row {
                    objectName: "progressRow"
                    visible: !screen.isLive
                    width: parent.width
                    spacing: 12 * screen._u
                    Slider {
                        id: progress
                        objectName: "progressBar"
                        width: parent.width - durationText.width - parent.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        focusPolicy: Qt.NoFocus
                        from: 0
                        to: screen._player ? Math.floor(Math.max(0, screen._player.duration)) : 0
                        value: screen._player ? Math.min(Math.max(0, Math.floor(screen._player.position)), to) : 0
                        onMoved: if (screen._player) screen._player.seek(Math.floor(progress.value))
                    }
                    Text {
                        id: durationText
                        objectName: "durationText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: screen._formatDuration(screen._player ? screen._player.duration : 0)
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 12 * screen._u
                    }
                }

                Item {
                    width: parent.width
                    height: 48 * screen._u

                    Row {
                        id: leftGroup
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8 * screen._u
                        PlayerControlButton {
                            id: playPauseButton
                            objectName: "playPauseButton"
                            unit: screen._u
                            focus: true
                            icon: screen._player && screen._player.paused ? "play_arrow" : "pause"
                            onActivated: screen._player.togglePlayPause()
                            onActiveFocusChanged: screen._startHideTimer()
                        }
                        PlayerControlButton {
                            objectName: "replayButton"
                            visible: !screen.isLive
                            unit: screen._u
                            icon: "replay_10"
                            onActivated: screen._seekBy(-10)
                            onActiveFocusChanged: screen._startHideTimer()
                        }
                        PlayerControlButton {
                            objectName: "forwardButton"
                            visible: !screen.isLive
                            unit: screen._u
                            icon: "forward_10"
                            onActivated: screen._seekBy(10)
                            onActiveFocusChanged: screen._startHideTimer()
                        }
                        PlayerControlButton {
                            objectName: "volumeButton"
                            unit: screen._u
                            icon: screen._player && screen._player.volume > 0 ? "volume_up" : "volume_off"
                            onActivated: screen._toggleMute()
                            onActiveFocusChanged: screen._startHideTimer()
                        }
                    }

                    Text {
                        objectName: "titleText"
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: leftGroup.right
                        anchors.right: rightGroup.left
                        anchors.leftMargin: 16 * screen._u
                        anchors.rightMargin: 16 * screen._u
                        horizontalAlignment: Text.AlignHCenter
                        text: screen._currentTitle
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: (screen._phone ? 11 : 14) * screen._u
                        font.bold: true
                    }

                    Row {
                        id: rightGroup
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8 * screen._u
                        PlayerControlButton {
                            objectName: "subtitlesButton"
                            visible: !screen.isLive
                            unit: screen._u
                            icon: "subtitles"
                            onActivated: screen._showTracksSelection()
                            onActiveFocusChanged: screen._startHideTimer()
                        }
                        PlayerControlButton {
                            objectName: "audioButton"
                            visible: !screen.isLive
                            unit: screen._u
                            icon: "audiotrack"
                            onActivated: screen._showAudioTracksSelection()
                            onActiveFocusChanged: screen._startHideTimer()
                        }
                        PlayerControlButton {
                            objectName: "speedButton"
                            visible: !screen.isLive
                            unit: screen._u
                            label: PlayerControls.speedLabel(screen._playbackSpeed)
                            onActivated: screen._changeSpeed()
                            onActiveFocusChanged: screen._startHideTimer()
                        }
                        PlayerControlButton {
                            objectName: "pictureModeButton"
                            unit: screen._u
                            icon: screen._aspectIndex === 0 ? "aspect_ratio" : "fit_screen"
                            onActivated: screen._toggleAspectRatio()
                            onActiveFocusChanged: screen._startHideTimer()
                        }
                        PlayerControlButton {
                            // The desktop's picture-in-picture: the mini window.
                            objectName: "pipButton"
                            unit: screen._u
                            icon: "picture_in_picture_alt"
                            onActivated: screen._openMiniWindow()
                            onActiveFocusChanged: screen._startHideTimer()
                        }
                    }
                }
            }
        }

        // While paused: a large play button over the picture.
        Rectangle {
            objectName: "centrePlayButton"
            anchors.centerIn: parent
            visible: screen._player !== null && screen._player.paused
            width: 96 * screen._u
            height: width
            radius: width / 2
            color: AppTheme.alpha(AppTheme.scrim, 0.5)
            Text {
                anchors.centerIn: parent
                text: "play_arrow"
                color: "white"
                font.family: AppTheme.iconFamily
                font.pixelSize: 64 * screen._u
            }
            MouseArea {
                anchors.fill: parent
                onClicked: screen._player.play()
            }
        }
    }

    SideChannelList {
        id: sideList
        visible: screen.isLive && screen._channelListVisible && !screen._inPictureInPicture
        width: screen._phone ? screen.width * 0.4 : 350 * screen._u
        height: parent.height
        unit: screen._u
        backdrop: video
        currentTitle: screen._currentTitle
        onChannelChosen: function(channel) { screen._onChannelSelected(channel) }
        onCloseRequested: {
            screen._channelListVisible = false
            playPauseButton.forceActiveFocus()
        }
        // A remote user must be able to reach the rows at once.
        onVisibleChanged: if (visible) forceActiveFocus()
    }

    // Given up: the stream stays closed until the user asks again.
    Rectangle {
        objectName: "reconnectFailed"
        anchors.centerIn: parent
        visible: reconnector.status === StreamReconnector.Failed
        width: failedColumn.implicitWidth + 48 * screen._u
        height: failedColumn.implicitHeight + 32 * screen._u
        radius: 12 * screen._u
        color: AppTheme.alpha(AppTheme.scrim, 0.75)
        Column {
            id: failedColumn
            anchors.centerIn: parent
            spacing: 12 * screen._u
            Text {
                objectName: "reconnectFailedText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "The stream could not be reconnected"
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 18 * screen._u
                font.bold: true
            }
            PlayerControlButton {
                id: retryButton
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                unit: screen._u
                label: "Retry"
                onActivated: reconnector.retry()
            }
        }
    }

    TrackSheet {
        id: trackSheet
        objectName: "trackSheet"
        property bool audio: false
        unit: screen._u
        onFinished: function(result) {
            if (audio)
                screen._player.selectAudioTrack(result)
            else
                screen._player.selectSubtitleTrack(result)
        }
        onClosed: {
            if (!screen.shown)
                return
            screen._startHideTimer()
            playPauseButton.forceActiveFocus()
        }
    }
}
