pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// Route "/register-tv": the lean Xtream login for remotes (reached by name only). No display
// name, no validation, no password toggle: "LOGIN" does nothing while a field is empty. The
// wide layout has no title bar (the remote's Back leaves); the narrow one has a back arrow.
AppScreen {
    id: screen
    objectName: "registerTvScreen"

    readonly property AuthBloc auth: AppRoot.authBloc

    readonly property bool wide: Helpers.isWideLayout(ScreenSize.width, ScreenSize.height)
    readonly property bool loading: screen.auth.status === AuthBloc.AuthLoading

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
                    MessageBars.show("Login Failed", screen.auth.message, AppTheme.error)
                screen.afterFrame(function() {
                    if (!screen.Window.activeFocusItem || screen.Window.activeFocusItem === screen)
                        loginButton.forceActiveFocus()
                })
            }
        }
    }

    component UserListButton: PrimaryButton {
        text: "USER LIST"
        icon: "people"
        outlined: true
        onActivated: Router.showNamed("/profiles")
        KeyNavigation.right: userField
    }

    // Wide: the brand on a darker panel at the left (2 of 5 parts).
    Rectangle {
        id: brandPanel
        visible: screen.wide
        width: screen.wide ? parent.width * 2 / 5 : 0
        height: parent.height
        color: AppTheme.panel

        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 18 * AppTheme.layoutScale

            AppLogo {
                Layout.alignment: Qt.AlignHCenter
                size: ScreenSize.width * 0.15
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Tessel Player"
                color: AppTheme.text
                font: AppTheme.displaySmall
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 16
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Login with Xtream Codes"
                color: AppTheme.textSecondary
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.titleLarge.pixelSize
                wrapMode: Text.Wrap
            }
            UserListButton {
                id: wideUserList
                objectName: "userListButton"
                visible: screen.wide
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 10 * AppTheme.layoutScale
                Layout.preferredWidth: Math.min(parent.width, 280 * AppTheme.layoutScale)
            }
        }
    }

    BackButton {
        id: backButton
        visible: !screen.wide
        x: 16 * AppTheme.layoutScale
        y: 12 * AppTheme.layoutScale
        KeyNavigation.down: userField
    }

    FormFlickable {
        id: flick
        anchors.left: brandPanel.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: (screen.wide ? 24 : 68) * AppTheme.layoutScale
        anchors.leftMargin: 24 * AppTheme.layoutScale
        anchors.rightMargin: 24 * AppTheme.layoutScale
        contentWidth: width
        contentHeight: form.implicitHeight + 24

        ColumnLayout {
            id: form
            objectName: "loginForm"
            x: (flick.width - width) / 2
            y: flick.centringOffset
            width: Math.min(flick.width, 500 * AppTheme.layoutScale)
            spacing: 16 * AppTheme.layoutScale

            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Add User"
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.headlineLarge.pixelSize
                font.weight: Font.Bold
            }
            UserListButton {
                id: narrowUserList
                objectName: "narrowUserListButton"
                visible: !screen.wide
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 240 * AppTheme.layoutScale
            }
            TvTextField {
                id: userField
                objectName: "userField"
                Layout.fillWidth: true
                label: "Username"
                prefixIcon: "person"
                onSubmitted: passwordField.forceActiveFocus()
                KeyNavigation.down: passwordField
                KeyNavigation.left: screen.wide ? wideUserList : narrowUserList
            }
            TvTextField {
                id: passwordField
                objectName: "passwordField"
                Layout.fillWidth: true
                label: "Password"
                prefixIcon: "lock"
                hidden: true
                onSubmitted: serverField.forceActiveFocus()
                KeyNavigation.up: userField
                KeyNavigation.down: serverField
                KeyNavigation.left: screen.wide ? wideUserList : narrowUserList
            }
            TvTextField {
                id: serverField
                objectName: "serverField"
                Layout.fillWidth: true
                label: "http://example.com:8080"
                prefixIcon: "dns"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onSubmitted: loginButton.forceActiveFocus()
                KeyNavigation.up: passwordField
                KeyNavigation.down: loginButton
                KeyNavigation.left: screen.wide ? wideUserList : narrowUserList
            }
            Item {
                Layout.fillWidth: true
                Layout.topMargin: 8 * AppTheme.layoutScale
                implicitHeight: 60 * AppTheme.layoutScale

                PrimaryButton {
                    id: loginButton
                    objectName: "loginButton"
                    anchors.fill: parent
                    visible: !screen.loading
                    text: "LOGIN"
                    onActivated: LoginForms.loginIfFilled(userField.text, passwordField.text, serverField.text)
                    KeyNavigation.up: serverField
                    KeyNavigation.left: screen.wide ? wideUserList : narrowUserList
                }
                LoginProgress {
                    anchors.fill: parent
                    visible: screen.loading
                    color: AppTheme.primary
                    returnFocusTo: loginButton
                    onCancelled: screen.auth.cancelLogin()
                }
            }
        }
    }
}
