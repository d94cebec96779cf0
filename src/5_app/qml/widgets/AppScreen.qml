pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// The base of every screen pushed by the router.
//   routeName, routeArgument  set by the router for named routes;
//   shown                     true while this screen is the one on top of the stack. Check it
//                             after every wait before acting; `Connections { enabled: shown }`
//                             makes a listener that reacts only while the screen is shown;
//   afterFrame(fn)            runs fn after the next drawn frame, if the screen is still shown;
//   later(ms, fn)             runs fn after at least ms milliseconds, if still shown;
//   routeRequest              the router's number for this screen (what the push returned);
//   closing()                 the router is about to take the screen off the stack (Back, a
//                             replace or a clear): the last moment to set a result;
//   setResult(value)          the result the pusher receives with Router.screenClosed when the
//                             screen goes (undefined when none was set);
//   complete(value)           sets the result and leaves.
// The screen is a focus scope and a focus root for the arrow keys; it takes the active focus
// when it comes to the top, and gives it to the child that has `focus: true`.
FocusScope {
    id: screen

    property string routeName
    property var routeArgument
    property int routeRequest: 0
    readonly property bool focusRoot: true
    readonly property bool shown: StackView.status === StackView.Active || StackView.status === StackView.Activating

    function afterFrame(callback) {
        Defer.afterFrame(screen, function() { if (screen.shown) callback() })
    }
    function later(ms, callback) {
        Defer.after(screen, ms, function() { if (screen.shown) callback() })
    }

    signal closing()

    function setResult(value: var) {
        Router.setResult(screen.routeRequest, value)
    }
    function complete(value: var) {
        Router.complete(screen.routeRequest, value)
    }

    onShownChanged: if (shown) screen.forceActiveFocus()

    Connections {
        target: Router
        enabled: screen.routeRequest > 0
        function onScreenClosing(request: int) {
            if (request === screen.routeRequest)
                screen.closing()
        }
    }

    AppBackground {
        anchors.fill: parent
    }
}
