pragma ComponentBehavior: Bound
import QtQuick
import Tessel
import Tessel.Core

// Route "/": the logo while the start-up decision runs. After the first frame it sends a first
// start through the first-run screens at once; otherwise it asks AuthBloc for the saved account
// and, 2 seconds after the answer (at once when started by the autostart entry), replaces itself
// by "/home", "/profiles" or "/intro".
// (Orientation: a desktop window has none to lock.)
AppScreen {
    id: splash
    objectName: "splashScreen"

    readonly property AuthBloc auth: AppRoot.authBloc

    property bool leaving: false

    function decide() {
        const firstRun = FirstRun.startRoute()
        if (firstRun.length > 0) {
            splash.leaving = true
            Router.replaceNamed(firstRun)
            return
        }
        splash.auth.getUser()
    }

    Component.onCompleted: splash.afterFrame(splash.decide)

    Connections {
        target: splash.auth
        enabled: splash.shown && !splash.leaving
        function onStateEmitted() {
            const destination = FirstRun.destinationFor(splash.auth.status)
            if (destination.length === 0)
                return
            // Only the first answer leads somewhere; the splash leaves once.
            splash.leaving = true
            // Started with the TV box: straight on, nobody is looking at the logo.
            if (FirstRun.autostarted())
                Router.replaceNamed(destination)
            else
                splash.later(2000, function() { Router.replaceNamed(destination) })
        }
    }

    SplashFace {
        id: face
        objectName: "splashFace"
        anchors.fill: parent
        indicatorHeight: dots.height
    }
    LoadingDots {
        id: dots
        x: (splash.width - width) / 2
        y: face.indicatorY
        visible: splash.auth.status === AuthBloc.AuthLoading
    }
}
