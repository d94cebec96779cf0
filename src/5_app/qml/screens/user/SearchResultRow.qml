pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel

// A section of the search's "All" page: its title and one row of result cards; nothing at all
// while the kind has no results. activated(row) on a card; leaveUp()/leaveDown() for the arrow
// keys that leave the row.
Item {
    id: section

    property string title
    required property SearchResultModel results
    property bool active: true
    readonly property ListView list: row

    signal activated(int row)
    signal leaveUp()
    signal leaveDown()

    width: parent ? parent.width : 0
    height: visible ? heading.height + 16 + row.height + 8 : 0
    visible: results.count > 0

    Text {
        id: heading
        objectName: "sectionTitle"
        y: 8
        text: section.title
        color: AppTheme.primary
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.titleMedium.pixelSize
        font.bold: true
    }

    ListView {
        id: row
        objectName: "resultRow"
        anchors.left: parent.left
        anchors.right: parent.right
        y: heading.y + heading.height + 8
        height: 180
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        model: section.active ? section.results : null
        // Every keystroke replaces the results: the cards are refilled, not made anew.
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        // Room for the focused card's scale.
        leftMargin: 6
        rightMargin: 6
        topMargin: 6
        bottomMargin: 6

        Keys.onUpPressed: function(event) { section.leaveUp(); event.accepted = true }
        Keys.onDownPressed: function(event) { section.leaveDown(); event.accepted = true }
        // At the ends the focus stays in the row.
        Keys.onRightPressed: function(event) { event.accepted = row.currentIndex >= row.count - 1 }
        Keys.onLeftPressed: function(event) { event.accepted = row.currentIndex <= 0 }

        delegate: SearchResultCard {
            required property int index
            width: 120
            height: ListView.view.height - 12
            focus: ListView.isCurrentItem
            onActivated: {
                row.currentIndex = index
                section.activated(index)
            }
        }
    }
}
