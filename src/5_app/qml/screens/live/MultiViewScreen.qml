pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel.Player
import Tessel

// Multi-view: up to four live channels side by side, the sound from one of them. First a layout
// chooser, then the tiles; an empty tile asks the live browser (in picker mode) for a channel.
// Decisions live in MultiView; this file lays out the two views and moves the focus.
AppScreen {
    id: screen
    objectName: "multiViewScreen"

    readonly property MultiView view: viewObject
    // The picker on the stack and the tile it fills.
    property int _pickRequest: 0
    property int _pickTile: -1

    MultiView {
        id: viewObject
        onLayoutChanged: screen.afterFrame(screen._focusView)
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    function _focusView() {
        if (screen.view.layout === 0)
            twoScreens.forceActiveFocus()
        else if (tiles.itemAt(0))
            tiles.itemAt(0).forceActiveFocus()
    }

    function _activateTile(index: int) {
        switch (screen.view.activation(index)) {
        case MultiView.MoveAudio:
            screen.view.setAudioSlot(index)
            break
        case MultiView.Pick:
            screen._pick(index)
            break
        case MultiView.WarnThenPick:
            limitDialog.tile = index
            limitDialog.open()
            break
        }
    }

    function _pick(index: int) {
        screen._pickTile = index
        screen._pickRequest = Router.pushNamed("/live-tv", true)
    }

    Connections {
        target: Router
        function onScreenClosed(request: int, result: var) {
            if (request !== screen._pickRequest)
                return
            screen._pickRequest = 0
            screen.view.pickResult(screen._pickTile, result)
        }
    }

    // In the grid, Back returns to the chooser; in the chooser it leaves the screen.
    Keys.onEscapePressed: function(event) { event.accepted = screen._backFromGrid() }
    Keys.onBackPressed: function(event) { event.accepted = screen._backFromGrid() }
    function _backFromGrid(): bool {
        if (screen.view.layout === 0)
            return false
        screen.view.clearLayout()
        return true
    }

    component LayoutOption: FocusableCard {
        id: option
        required property string label
        required property string icon

        focusScale: 1.1
        width: 180
        height: 180

        Rectangle {
            anchors.fill: parent
            radius: 10
            color: AppTheme.surface
            border.width: 1
            border.color: AppTheme.cardBorder

            Column {
                anchors.centerIn: parent
                spacing: 12
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: option.icon
                    color: option.activeFocus ? AppTheme.focus : "white"
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 64
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: option.label
                    color: AppTheme.text
                    font: AppTheme.titleLarge
                }
            }
        }
    }

    FocusScope {
        id: chooser
        objectName: "layoutChooser"
        anchors.fill: parent
        visible: screen.view.layout === 0
        focus: visible

        Column {
            anchors.centerIn: parent
            spacing: 32

            Text {
                objectName: "chooserHeading"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Select Multi-View Layout"
                color: AppTheme.text
                font: AppTheme.displayMedium
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 32

                LayoutOption {
                    id: twoScreens
                    objectName: "layoutOption2"
                    label: "2 Screens"
                    icon: "view_column"
                    onActivated: screen.view.chooseLayout(2)
                    focus: true
                }
                LayoutOption {
                    objectName: "layoutOption3"
                    label: "3 Screens"
                    icon: "grid_view"
                    onActivated: screen.view.chooseLayout(3)
                }
                LayoutOption {
                    objectName: "layoutOption4"
                    label: "4 Screens"
                    icon: "apps"
                    onActivated: screen.view.chooseLayout(4)
                }
            }
        }

        CircleIconButton {
            objectName: "chooserBackButton"
            x: 20
            y: 20
            icon: "arrow_back"
            onActivated: Router.back()
        }
    }

    FocusScope {
        id: grid
        objectName: "tileGrid"
        anchors.fill: parent
        visible: screen.view.layout !== 0
        focus: visible

        Grid {
            anchors.fill: parent
            columns: 2

            Repeater {
                id: tiles
                model: 4

                MultiViewTileView {
                    required property int index
                    objectName: "tile" + index
                    tile: screen.view.tile(index)
                    // Tiles beyond the layout take no cell: with three, the fourth quarter stays black.
                    visible: index < screen.view.tileCount
                    width: grid.width / 2
                    height: screen.view.layout === 2 ? grid.height : grid.height / 2
                    focus: index === 0
                    showHint: index === 0 && screen.view.allEmpty
                    onActivated: screen._activateTile(index)
                }
            }
        }

        CircleIconButton {
            objectName: "gridBackButton"
            x: 20
            y: 20
            icon: "arrow_back"
            onActivated: screen.view.clearLayout()
        }
    }

    AppDialog {
        id: limitDialog
        property int tile: -1
        property bool _go: false
        title: "Connection Limit"
        text: screen.view.limitWarning()
        onAboutToShow: limitDialog._go = false
        onFinished: function(result) { limitDialog._go = result === true }
        // The picker goes on the stack only once the dialog has given the focus back.
        onClosed: {
            const index = limitDialog.tile
            if (limitDialog._go)
                screen.afterFrame(function() { screen._pick(index) })
        }

        DialogButton {
            objectName: "limitCancelButton"
            text: "Cancel"
            outlined: true
            onActivated: limitDialog.finish(false)
        }
        DialogButton {
            objectName: "limitProceedButton"
            text: "Add Anyway"
            focus: true
            onActivated: limitDialog.finish(true)
        }
    }
}
