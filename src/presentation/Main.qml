pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1280
    height: 720
    visible: true
    title: AppRoot.title
    color: "#0b0f1a"

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        focus: true

        // Back is handled once, here: every screen leaves through the router.
        Keys.onEscapePressed: function(event) { Router.back(); event.accepted = true }
        Keys.onBackPressed: function(event) { Router.back(); event.accepted = true }

        Connections {
            target: Router
            function onNavigate(operation: int, url: string, route: string, argument: var) {
                const props = url.length > 0 && route.length > 0 ? { routeName: route, routeArgument: argument }
                                                                 : (argument ?? {})
                switch (operation) {
                case Router.Push: stack.push(url, props); break
                case Router.Replace: stack.replace(url, props); break
                case Router.ClearAndPush: stack.clear(); stack.push(url, props); break
                case Router.Pop:
                    if (stack.depth > 1) {
                        stack.pop()
                        Router.screenPopped()
                    }
                    break
                }
            }
        }

        Component.onCompleted: Router.clearAndPushNamed("/")
    }
}
