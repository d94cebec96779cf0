pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel

// One kind of favourites on the favourites screen: `gapAbove`, a header with the kind's name and
// "Clear All", the header gap, one row of cards (`card` makes them from the list's rows), and
// `gapBelow`. Nothing at all while the list is empty. The arrow keys walk header and row;
// leaving them upwards or downwards is reported (leaveUp, leaveDown).
Item {
    id: section

    required property string title
    required property string kind
    required property CatalogueListModel items
    required property Component card
    required property FavSizes sizes
    property real cardWidth
    property real rowHeight
    property real gapAbove: 0
    property real gapBelow: 0
    readonly property ListView list: row
    // Above and below the cards, so a focused card's growth and frame stay inside the row.
    readonly property real cardInset: 6
    readonly property Item clearAllButton: clearAll

    signal clearRequested()
    signal leaveUp()
    signal leaveDown()

    visible: items.count > 0
    height: visible ? gapAbove + header.height + sizes.headerGap + row.height + gapBelow : 0

    function focusRow() {
        if (row.currentIndex < 0 || row.currentIndex >= row.count)
            row.currentIndex = 0
        row.forceActiveFocus()
    }

    Item {
        id: header
        objectName: "sectionHeader"
        y: section.gapAbove
        width: section.width
        height: Math.max(titleText.implicitHeight, clearAll.height)

        Text {
            id: titleText
            objectName: "sectionTitle"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: section.sizes.sectionTitleSize
            font.weight: Font.DemiBold
        }

        FocusableCard {
            id: clearAll
            objectName: "clearAll_" + section.kind
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: clearText.implicitWidth + 16
            height: clearText.implicitHeight + 10
            focusScale: 1.05
            onActivated: section.clearRequested()
            Keys.onDownPressed: function(event) { section.focusRow(); event.accepted = true }
            Keys.onUpPressed: function(event) { section.leaveUp(); event.accepted = true }

            Text {
                id: clearText
                anchors.centerIn: parent
                text: "Clear All"
                color: AppTheme.primary
                font.family: AppTheme.fontFamily
                font.pixelSize: section.sizes.clearAllSize
                font.weight: Font.DemiBold
            }
        }
    }

    ListView {
        id: row
        objectName: "favoriteRow_" + section.kind
        y: header.y + header.height + section.sizes.headerGap
        width: section.width
        height: section.rowHeight + 2 * section.cardInset
        orientation: ListView.Horizontal
        spacing: section.sizes.cardGap
        model: section.items
        delegate: section.card
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        // The focused card grows a little; the row leaves it room at the ends.
        leftMargin: 6
        rightMargin: 6

        Keys.onUpPressed: function(event) { clearAll.forceActiveFocus(); event.accepted = true }
        Keys.onDownPressed: function(event) { section.leaveDown(); event.accepted = true }
        Keys.onRightPressed: function(event) { event.accepted = row.currentIndex >= row.count - 1 }
        Keys.onLeftPressed: function(event) { event.accepted = row.currentIndex <= 0 }
    }
}
