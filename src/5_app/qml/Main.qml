import QtQuick
import Tessel.Core

// The application window. Its first frame shows the splash picture alone; the shell (screens,
// controls, on-screen keyboard) loads right after that frame, starting at the splash screen,
// which looks the same. Loading the controls library and drawing their many materials first
// would keep the window blank several times longer on a software renderer.
Window {
    id: window
    objectName: "mainWindow"
    width: 1280
    height: 720
    visible: true
    title: AppRoot.title
    color: AppTheme.background

    Loader {
        objectName: "bootSplash"
        anchors.fill: parent
        active: shell.status !== Loader.Ready
        sourceComponent: SplashFace {}
    }

    Loader {
        id: shell
        objectName: "shellLoader"
        anchors.fill: parent
        focus: true
        active: false
        // By address, not by type: naming the type here would load its imports with this file.
        source: "widgets/AppShell.qml"
    }

    Component.onCompleted: {
        ScreenSize.follow(window.contentItem)
        Defer.afterFrame(window.contentItem, function() { shell.active = true })
    }
}
