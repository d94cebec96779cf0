pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// Route "/register": Xtream Codes login. Wide windows (landscape or wider than a TV) get two
// columns (brand 2 : form 3) with the display-name field focused; narrow ones one scrolling
// column. The arrow keys follow a fixed map; fields edit only after OK. "LOGIN" validates and
// sends the trimmed values; success clears the stack to "/home", failure shows a red bar.
AppScreen {
    id: screen
    objectName: "registerScreen"

    readonly property AuthBloc auth: AppRoot.authBloc

    readonly property bool wide: Helpers.isWideLayout(ScreenSize.width, ScreenSize.height)
    readonly property bool loading: screen.auth.status === AuthBloc.AuthLoading
    property bool hidePassword: true

    function submit() {
        userField.errorText = LoginForms.requiredMessage(userField.text)
        passwordField.errorText = LoginForms.requiredMessage(passwordField.text)
        serverField.errorText = LoginForms.requiredMessage(serverField.text)
        if (userField.errorText || passwordField.errorText || serverField.errorText)
            return
        LoginForms.login(userField.text, passwordField.text, serverField.text, nameField.text)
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
                // The button is back: give a remote user something to stand on.
                screen.afterFrame(function() {
                    if (!screen.Window.activeFocusItem || screen.Window.activeFocusItem === screen)
                        loginButton.forceActiveFocus()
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
                    text: screen.wide ? "Tessel Player" : "Xtream Codes"
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: (screen.wide ? AppTheme.displaySmall : AppTheme.headlineLarge).pixelSize
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.wide ? "Login with Xtream Codes" : "Login with your Xtream Codes credentials"
                    color: AppTheme.textSecondary
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.bodyLarge.pixelSize
                    wrapMode: Text.Wrap
                }
                PrimaryButton {
                    id: userListButton
                    objectName: "userListButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 10 * AppTheme.layoutScale
                    Layout.preferredWidth: Math.min(brand.width, 280 * AppTheme.layoutScale)
                    text: "USER LIST"
                    icon: "people"
                    outlined: true
                    onActivated: Router.showNamed("/profiles")
                    KeyNavigation.right: nameField
                }
            }

            ColumnLayout {
                id: form
                Layout.preferredWidth: screen.wide ? (layout.width - layout.columnSpacing) * 3 / 5 : layout.width
                spacing: 16 * AppTheme.layoutScale

                Label {
                    visible: screen.wide
                    text: "Add User"
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.headlineMedium.pixelSize
                    font.weight: Font.Bold
                }
                TvTextField {
                    id: nameField
                    objectName: "nameField"
                    Layout.fillWidth: true
                    label: "Any Name"
                    hint: "e.g. My IPTV"
                    prefixIcon: "badge"
                    autofocus: screen.wide
                    onSubmitted: userField.forceActiveFocus()
                    KeyNavigation.up: backButton
                    KeyNavigation.down: userField
                    KeyNavigation.left: userListButton
                }
                TvTextField {
                    id: userField
                    objectName: "userField"
                    Layout.fillWidth: true
                    label: "Username"
                    hint: "Enter username"
                    prefixIcon: "person"
                    onSubmitted: passwordField.forceActiveFocus()
                    KeyNavigation.up: nameField
                    KeyNavigation.down: passwordField
                    KeyNavigation.left: userListButton
                }
                TvTextField {
                    id: passwordField
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    label: "Password"
                    hint: "Enter password"
                    prefixIcon: "lock"
                    hidden: screen.hidePassword
                    onSubmitted: serverField.forceActiveFocus()
                    KeyNavigation.up: userField
                    KeyNavigation.down: serverField
                    KeyNavigation.left: userListButton
                    KeyNavigation.right: toggleButton

                    FocusableCard {
                        id: toggleButton
                        objectName: "passwordToggle"
                        width: 36 * AppTheme.layoutScale
                        height: width
                        focusScale: 1.05
                        onActivated: screen.hidePassword = !screen.hidePassword
                        KeyNavigation.up: userField
                        KeyNavigation.down: serverField
                        KeyNavigation.left: passwordField

                        ToolTip.visible: toggleButton.activeFocus
                        ToolTip.text: screen.hidePassword ? "Show password" : "Hide password"

                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: toggleButton.activeFocus ? AppTheme.alpha(AppTheme.focus, 0.25) : "transparent"
                            Text {
                                anchors.centerIn: parent
                                text: screen.hidePassword ? "visibility_off" : "visibility"
                                color: toggleButton.activeFocus ? AppTheme.focus : AppTheme.textSecondary
                                font.family: AppTheme.iconFamily
                                font.pixelSize: 22 * AppTheme.layoutScale
                            }
                        }
                    }
                }
                TvTextField {
                    id: serverField
                    objectName: "serverField"
                    Layout.fillWidth: true
                    label: "Server URL"
                    hint: "http://example.com:8080"
                    prefixIcon: "dns"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    onSubmitted: loginButton.forceActiveFocus()
                    KeyNavigation.up: passwordField
                    KeyNavigation.down: loginButton
                    KeyNavigation.left: userListButton
                }
                Item {
                    Layout.fillWidth: true
                    Layout.topMargin: 8 * AppTheme.layoutScale
                    implicitHeight: 56 * AppTheme.layoutScale

                    PrimaryButton {
                        id: loginButton
                        objectName: "loginButton"
                        anchors.fill: parent
                        visible: !screen.loading
                        text: "LOGIN"
                        onActivated: screen.submit()
                        KeyNavigation.up: serverField
                        KeyNavigation.left: userListButton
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
}
