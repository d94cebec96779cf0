pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// Route "/register-m3u": log in with a playlist address, in orange. Laid out like the Xtream
// form; "Load Playlist" validates the untrimmed address, then sends the trimmed name (or
// "M3U Playlist") and address.
AppScreen {
    id: screen
    objectName: "registerM3uScreen"

    readonly property AuthBloc auth: AppRoot.authBloc

    readonly property bool wide: Helpers.isWideLayout(ScreenSize.width, ScreenSize.height)
    readonly property bool loading: screen.auth.status === AuthBloc.AuthLoading

    function submit() {
        urlField.errorText = LoginForms.m3uUrlMessage(urlField.text)
        if (urlField.errorText)
            return
        LoginForms.loginM3u(nameField.text, urlField.text)
    }

    // Back while the provider has not answered: the login is given up, and a late reply changes
    // nothing.
    onClosing: if (screen.loading) screen.auth.cancelLogin()

    Connections {
        target: screen.auth
        enabled: screen.shown
        function onStateEmitted() {
            const status = screen.auth.status
            if (status === AuthBloc.AuthSuccess) {
                Router.clearAndPushNamed("/home")
            } else if (status === AuthBloc.AuthFailed || status === AuthBloc.AuthInitial) {
                // AuthInitial here is a login the user cancelled.
                if (status === AuthBloc.AuthFailed)
                    MessageBars.show("Error", screen.auth.message, AppTheme.alpha(AppTheme.error, 0.8))
                screen.afterFrame(function() {
                    if (!screen.Window.activeFocusItem || screen.Window.activeFocusItem === screen)
                        loadButton.forceActiveFocus()
                })
            }
        }
    }

    BackButton {
        id: backButton
        x: 16 * AppTheme.layoutScale
        y: 12 * AppTheme.layoutScale
        KeyNavigation.down: nameField
        KeyNavigation.right: nameField
    }

    FormFlickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: backButton.y + backButton.height + 8 * AppTheme.layoutScale
        anchors.leftMargin: 24 * AppTheme.layoutScale
        anchors.rightMargin: 24 * AppTheme.layoutScale
        contentWidth: width
        contentHeight: layout.implicitHeight + 24

        GridLayout {
            id: layout
            objectName: "loginForm"
            x: (flick.width - width) / 2
            y: flick.centringOffset
            width: Math.min(flick.width, (screen.wide ? 1200 : 500) * AppTheme.layoutScale)
            columns: screen.wide ? 2 : 1
            columnSpacing: 48 * AppTheme.layoutScale
            rowSpacing: 28 * AppTheme.layoutScale

            ColumnLayout {
                id: brand
                Layout.preferredWidth: screen.wide ? (layout.width - layout.columnSpacing) * 2 / 5 : layout.width
                Layout.alignment: Qt.AlignVCenter
                spacing: 14 * AppTheme.layoutScale

                AppLogo {
                    Layout.alignment: Qt.AlignHCenter
                    size: (screen.wide ? 100 : 80) * AppTheme.layoutScale
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.wide ? "Tessel Player" : "M3U Playlist"
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: (screen.wide ? AppTheme.displaySmall : AppTheme.headlineLarge).pixelSize
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.wide ? "M3U Playlist" : "Enter your M3U playlist URL to load channels"
                    color: screen.wide ? AppTheme.playlistAccent : AppTheme.textSecondary
                    font.family: AppTheme.fontFamily
                    font.pixelSize: (screen.wide ? AppTheme.titleLarge : AppTheme.bodyLarge).pixelSize
                    font.weight: screen.wide ? Font.DemiBold : Font.Normal
                    wrapMode: Text.Wrap
                }
            }

            ColumnLayout {
                id: form
                Layout.preferredWidth: screen.wide ? (layout.width - layout.columnSpacing) * 3 / 5 : layout.width
                spacing: 16 * AppTheme.layoutScale

                Label {
                    visible: screen.wide
                    text: "Add Playlist"
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.headlineMedium.pixelSize
                    font.weight: Font.Bold
                }
                TvTextField {
                    id: nameField
                    objectName: "nameField"
                    Layout.fillWidth: true
                    label: "Playlist Name"
                    hint: "e.g. My IPTV"
                    prefixIcon: "playlist_play"
                    autofocus: screen.wide
                    onSubmitted: urlField.forceActiveFocus()
                    KeyNavigation.up: backButton
                    KeyNavigation.down: urlField
                }
                TvTextField {
                    id: urlField
                    objectName: "urlField"
                    Layout.fillWidth: true
                    label: "M3U URL"
                    hint: "http://example.com/playlist.m3u"
                    prefixIcon: "link"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    onSubmitted: loadButton.forceActiveFocus()
                    KeyNavigation.up: nameField
                    KeyNavigation.down: loadButton
                }
                Item {
                    Layout.fillWidth: true
                    Layout.topMargin: 8 * AppTheme.layoutScale
                    implicitHeight: 56 * AppTheme.layoutScale

                    PrimaryButton {
                        id: loadButton
                        objectName: "loadButton"
                        anchors.fill: parent
                        visible: !screen.loading
                        text: "Load Playlist"
                        tone: AppTheme.PlaylistTone
                        onActivated: screen.submit()
                        KeyNavigation.up: urlField
                    }
                    LoginProgress {
                        anchors.fill: parent
                        visible: screen.loading
                        color: AppTheme.playlistAccent
                        tone: AppTheme.PlaylistTone
                        returnFocusTo: loadButton
                        onCancelled: screen.auth.cancelLogin()
                    }
                }
            }
        }
    }
}
