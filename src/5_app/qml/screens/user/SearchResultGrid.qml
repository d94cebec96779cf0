pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel

// A page of the search for one kind: its results five to a row ("No results" when there are
// none). activated(row) on a card; leaveUp() for Up from the first row.
FocusScope {
    id: page

    required property SearchResultModel results
    // Only the page shown lays its results out: every keystroke changes all three lists.
    property bool active: true
    readonly property int count: grid.count
    property alias currentIndex: grid.currentIndex
    readonly property int columns: 5

    signal activated(int row)
    signal leaveUp()

    Text {
        objectName: "noResults"
        anchors.centerIn: parent
        visible: page.results.count === 0
        text: "No results"
        color: AppTheme.textSecondary
        font: AppTheme.titleMedium
    }

    GridView {
        id: grid
        objectName: "resultGrid"
        anchors.fill: parent
        anchors.margins: 16
        focus: true
        clip: true
        model: page.active ? page.results : null
        // Every keystroke replaces the results: the cards are refilled, not made anew.
        reuseItems: true
        cellWidth: Math.floor(width / page.columns)
        cellHeight: Math.floor((cellWidth - 10) / 0.7) + 10
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        // Room above and below for the focused card's growth and frame.
        topMargin: 8
        bottomMargin: 8

        Keys.onUpPressed: function(event) {
            event.accepted = grid.currentIndex < page.columns
            if (event.accepted)
                page.leaveUp()
        }
        // At the edges the focus stays in the grid: the neighbouring pages lie to the sides.
        Keys.onRightPressed: function(event) {
            event.accepted = grid.currentIndex % page.columns === page.columns - 1 || grid.currentIndex >= grid.count - 1
        }
        Keys.onLeftPressed: function(event) { event.accepted = grid.currentIndex % page.columns === 0 }

        delegate: FocusScope {
            id: cell
            required property int index
            required property string name
            required property string icon
            width: grid.cellWidth
            height: grid.cellHeight
            focus: GridView.isCurrentItem

            SearchResultCard {
                anchors.fill: parent
                anchors.margins: 5
                name: cell.name
                icon: cell.icon
                focus: true
                onActivated: {
                    grid.currentIndex = cell.index
                    page.activated(cell.index)
                }
            }
        }
    }
}
