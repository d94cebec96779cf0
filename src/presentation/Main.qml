pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core
import Tessel

// The application window; everything inside it is the shell.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1280
    height: 720
    visible: true
    title: AppRoot.title
    color: AppTheme.background

    AppShell {
        anchors.fill: parent
    }
}
