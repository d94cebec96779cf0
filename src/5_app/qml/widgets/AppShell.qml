pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// The application shell inside the window: the screen stack driven by the Router, the sizing
// layer, the message bars, the on-screen keyboard and the default directional focus. Back
// (Escape; the remote's Back is mapped to it) is handled once, here, through Router.back().
// The Router owns what is on the stack; this view only carries out its operations.
// It also shows the player choice sheet and the player service's notifications.
FocusScope {
    id: shell
    objectName: "appShell"
    focus: true

    Component.onCompleted: {
        ScreenSize.follow(shell)
        const storeNotice = AppRoot.takeStoreNotice()
        if (storeNotice)
            MessageBars.show("Stored Data", storeNotice, AppTheme.error, 10000)
    }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        // The keyboard takes the bottom of the window; screens keep what is left.
        anchors.bottomMargin: OnScreenKeyboard.open ? OnScreenKeyboard.panelHeight : 0
        focus: true

        Keys.onEscapePressed: function(event) { Router.back(); event.accepted = true }
        Keys.onBackPressed: function(event) { Router.back(); event.accepted = true }
        // Arrows that no screen handled: the nearest focusable item in that direction.
        Keys.onPressed: function(event) {
            if (DirectionalFocus.move(shell.Window.activeFocusItem, event.key))
                event.accepted = true
        }

        Connections {
            target: Router
            function onNavigate(operation: int, url: string, route: string, argument: var, request: int) {
                const props = route.length > 0 ? { routeName: route, routeArgument: argument }
                                                : Object.assign({}, argument ?? {})
                props.routeRequest = request
                switch (operation) {
                case Router.Push: stack.push(url, props); break
                case Router.Replace: stack.replace(url, props); break
                case Router.ClearAndPush: stack.clear(); stack.push(url, props); break
                case Router.Pop: {
                    const count = typeof argument === "number" ? argument : 1
                    if (stack.depth > count)
                        stack.pop(stack.get(stack.depth - 1 - count))
                    break
                }
                }
            }
        }

        Component.onCompleted: Router.clearAndPushNamed("/")
    }

    MessageBarHost {
        anchors.fill: stack
        z: 10
    }

    // The player service asks here (mode "ask") and reports a failed external launch here.
    PlayerChoiceSheet {
        id: playerChoice
    }
    Connections {
        target: ExternalPlayerService
        function onChoiceRequested() { playerChoice.open() }
        function onNotificationRequested(title: string, message: string, color: string, durationMs: int) {
            MessageBars.show(title, message, color, durationMs)
        }
    }

    Loader {
        id: keyboard
        objectName: "keyboardLoader"
        active: OnScreenKeyboard.wanted
        z: 20
        width: Math.min(shell.width, 1100)
        x: (shell.width - width) / 2
        y: OnScreenKeyboard.open ? shell.height - OnScreenKeyboard.panelHeight : shell.height
        source: "KeyboardPanel.qml"
    }
}
