pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel.Player
import Tessel

// The player's track choice: a bottom sheet titled `title` listing `tracks` as the engine
// reported them when it opened (pseudo-tracks included), with an "Off" row first when `withOff`.
// The selected row carries a check mark. finished(id) with the chosen track id ("no" for Off);
// Escape or a tap outside closes it without a choice.
BottomSheet {
    id: sheet

    property string title
    property var tracks: []
    property string selectedId
    property bool withOff: false
    property string fallbackLabel
    property real unit: 1

    readonly property var rows: (withOff ? [{ id: "no", off: true }] : []).concat(tracks)

    height: 400 * unit
    width: parent ? Math.min(parent.width, 720 * unit) : 720
    padding: 0
    topPadding: 20 * unit

    background: Rectangle {
        color: AppTheme.sheet
        radius: 16 * sheet.unit
        // Only the top corners are rounded.
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
    }

    onOpened: {
        // Start on the row in use, so Select right away keeps the current choice.
        let index = 0
        for (let i = 0; i < rows.length; ++i) {
            if (String(rows[i].id) === selectedId) {
                index = i
                break
            }
        }
        list.currentIndex = index
        list.positionViewAtIndex(index, ListView.Contain)
        list.forceActiveFocus()
    }

    Column {
        width: sheet.availableWidth
        spacing: 12 * sheet.unit

        Text {
            objectName: "trackSheetTitle"
            x: 24 * sheet.unit
            text: sheet.title
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 18 * sheet.unit
            font.bold: true
        }

        ListView {
            id: list
            objectName: "trackList"
            width: parent.width
            height: sheet.availableHeight - 18 * sheet.unit - 12 * sheet.unit - 8 * sheet.unit
            clip: true
            model: sheet.rows
            keyNavigationEnabled: true
            highlightFollowsCurrentItem: false

            delegate: FocusableCard {
                id: row
                required property var modelData
                required property int index
                readonly property string trackId: String(modelData.id)
                readonly property bool selected: trackId === sheet.selectedId
                readonly property string label: modelData.off ? "Off"
                                                               : PlayerControls.trackLabel(modelData, sheet.fallbackLabel)
                objectName: "trackRow_" + index
                width: ListView.view.width
                height: 52 * sheet.unit
                focusScale: 1.0
                focus: ListView.isCurrentItem
                onActivated: sheet.finish(row.trackId)
                onActiveFocusChanged: if (activeFocus) list.currentIndex = index

                Rectangle {
                    anchors.fill: parent
                    color: row.activeFocus ? AppTheme.alpha(AppTheme.veil, 0.08) : "transparent"
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 24 * sheet.unit
                    spacing: 16 * sheet.unit
                    Text {
                        width: 24 * sheet.unit
                        text: row.selected ? "check" : ""
                        color: AppTheme.primary
                        font.family: AppTheme.iconFamily
                        font.pixelSize: 24 * sheet.unit
                    }
                    Text {
                        objectName: "trackLabel"
                        text: row.label
                        color: row.selected ? "white" : AppTheme.alpha(AppTheme.veil, 0.7)
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 16 * sheet.unit
                        font.bold: row.selected
                    }
                }
            }
        }
    }
}
