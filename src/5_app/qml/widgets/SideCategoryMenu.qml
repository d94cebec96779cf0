pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// The category panel of the movie and series browsers, a quarter of the window wide (35 % in
// compact windows): a search box over the list of categories. The search filters by name (in
// C++: CategoryFilterModel); its query starts empty each time the menu is made.
//   categories          the loader's list (e.g. MovieCatyBloc.categories), in its order
//   selectedCategoryId  the row drawn selected (accent tint, bold accent text, an arrow)
//   categorySelected(categoryId, categoryName)  a row was activated
//   focusSelected()     gives the focus to the selected row (the first row when none is)
// Arrow keys leave the search box while it is edited (unless the on-screen keyboard is open).
Item {
    id: menu

    required property CatalogueListModel categories
    property string selectedCategoryId

    signal categorySelected(string categoryId, string categoryName)

    readonly property bool _compact: ScreenSize.compact
    readonly property real _textSize: _compact ? 11 : (ScreenSize.width >= 1200 ? 16 : 14)

    implicitWidth: ScreenSize.percentWidth(_compact ? 35 : 25)

    function focusSelected() {
        let row = 0
        for (let i = 0; i < filtered.count; ++i) {
            if (filtered.data(filtered.index(i, 0), CatalogueListModel.CategoryIdRole) === menu.selectedCategoryId) {
                row = i
                break
            }
        }
        list.currentIndex = row
        list.positionViewAtIndex(row, ListView.Contain)
        list.forceActiveFocus()
    }

    TvTextField {
        id: search
        objectName: "categorySearch"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        hint: "Search By Categories..."
        prefixIcon: "search"
        arrowsLeaveField: true
    }

    ListView {
        id: list
        objectName: "categoryList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: search.bottom
        anchors.topMargin: 10
        anchors.bottom: parent.bottom
        clip: true
        spacing: 4
        model: CategoryFilterModel {
            id: filtered
            sourceModel: menu.categories
            query: search.text
        }

        delegate: FocusableCard {
            id: row
            objectName: "categoryRow"

            required property int index
            required property string name
            required property string categoryId
            readonly property bool selected: categoryId === menu.selectedCategoryId

            width: ListView.view.width
            implicitHeight: Math.max(menu._compact ? 36 : 48, label.implicitHeight + (menu._compact ? 12 : 20))
            focusScale: 1.02
            focus: ListView.isCurrentItem

            onActivated: menu.categorySelected(row.categoryId, row.name)
            // Rows beyond the view scroll in as the focus reaches them.
            onActiveFocusChanged: if (activeFocus) ListView.view.positionViewAtIndex(row.index, ListView.Contain)

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: row.selected ? AppTheme.alpha(AppTheme.primary, 0.18) : "transparent"
            }

            Text {
                id: label
                objectName: "categoryName"
                anchors.left: parent.left
                anchors.leftMargin: menu._compact ? 8 : 14
                anchors.right: arrow.visible ? arrow.left : parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.name.length > 0 ? row.name : "Unknown"
                color: row.selected ? AppTheme.primary : AppTheme.textSecondary
                font.family: AppTheme.fontFamily
                font.pixelSize: menu._textSize
                font.bold: row.selected
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            Text {
                id: arrow
                objectName: "selectedArrow"
                visible: row.selected
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: "arrow_forward_ios"
                color: AppTheme.primary
                font.family: AppTheme.iconFamily
                font.pixelSize: menu._textSize
            }
        }
    }
}
