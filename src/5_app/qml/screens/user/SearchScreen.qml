pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core
import Tessel

// Route "/search": the whole catalogue of the account (live channels, movies, series) searched
// by name on every keystroke, on four tabs (all kinds, then one per kind with its count). A live
// result plays at once; a movie or series opens its details. Restricted titles are listed but
// open only after the PIN while the lock is on. A failed download says so and offers Retry.
// Downloading and filtering live in CatalogueSearch; this file lays the pages out and moves the
// focus.
AppScreen {
    id: screen
    objectName: "searchScreen"

    readonly property CatalogueSearch search: searchModel
    property alias currentTab: pages.currentIndex
    // The action waiting for the PIN dialog to go (it may leave this screen).
    property var _afterPin: null

    CatalogueSearch {
        id: searchModel
    }

    Component.onCompleted: {
        searchModel.load()
        // One card, made bit by bit while the catalogue downloads: the first card of a kind
        // costs far more than the next ones, and the first keystroke should not pay it.
        firstDraw.setSource("SearchResultCard.qml",
                            { name: firstDraw.alphabet, icon: AppTheme.logo, width: 120, height: 168 })
        firstDrawScaled.setSource("SearchResultCard.qml",
                                  { name: firstDraw.alphabet, icon: AppTheme.logo, width: 120, height: 168 })
    }

    // What the first results draw (a card with a picture and a name, the tab counts' digits,
    // the field's cursor; then a row of the catalogue's own cards), drawn under the page's
    // background while the catalogue downloads and before the first keystroke. The graphics
    // driver prepares each new kind of drawing on its first frame (tens of milliseconds on a
    // software renderer), and the UI thread waits for that frame: better while the screen waits
    // than on the first keystrokes.
    Item {
        id: firstDrawLayer
        objectName: "firstDrawLayer"
        width: screen.width
        height: 240
        // Gone once the results have been drawn for real; never reached by keys or clicks.
        visible: screen._rowsReady < 3
        enabled: false
        Loader {
            id: firstDraw
            readonly property string alphabet: "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789()"
            asynchronous: true
        }
        Text {
            text: firstDraw.alphabet
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
            font.bold: true
        }
        TextInput {
            text: firstDraw.alphabet
            readOnly: true
            cursorVisible: true
            activeFocusOnPress: false
            font: AppTheme.bodyLarge
        }
        SearchResultRow {
            objectName: "sampleRow"
            title: "Movies"
            results: searchModel.sample
        }
        // The field while editing, a focused tab or card are drawn scaled, and what lies under a
        // scale goes through other shaders than at its natural size: the field's kinds of
        // drawing (a bordered box, an icon, text with a cursor) and a card once more, scaled.
        Item {
            y: 60
            width: 320
            height: 230
            scale: 1.02
            Rectangle {
                width: 320
                height: 48
                radius: AppTheme.inputRadius
                color: AppTheme.surface
                border.width: 2
                border.color: AppTheme.focus
                Text {
                    text: "search"
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 20
                }
                TextInput {
                    x: 40
                    text: firstDraw.alphabet
                    readOnly: true
                    cursorVisible: true
                    activeFocusOnPress: false
                    font: AppTheme.bodyLarge
                }
            }
            Loader {
                id: firstDrawScaled
                y: 56
                asynchronous: true
            }
        }
    }

    // How many of the "All" page's rows take results (0 to 3). The first results give the rows
    // their first cards one frame apart: all three at once held the UI thread for frames.
    property int _rowsReady: 0
    function _readyNextRow() {
        screen._rowsReady += 1
        if (screen._rowsReady < 3)
            Defer.afterFrame(screen, function() { screen._readyNextRow() })
    }
    Connections {
        target: searchModel
        enabled: screen._rowsReady === 0
        function onResultsChanged() {
            if (searchModel.query.length > 0)
                screen._readyNextRow()
        }
    }

    ParentalControlWidget {
        id: pinDialog
        onClosed: {
            const action = screen._afterPin
            screen._afterPin = null
            if (typeof action === "function")
                action()
        }
    }

    // A live result plays, a movie or a series opens its details; a restricted one first asks
    // for the PIN while the lock is on (and does nothing with nobody logged in).
    function _activate(results: SearchResultModel, kind: string, row: int) {
        const item = results.get(row)
        const open = function() {
            if (kind === "live")
                LiveChannelPlayer.play(item)
            else if (kind === "movie")
                Router.pushNamed("/movie-details", item)
            else
                Router.pushNamed("/series-details", item)
        }
        const access = ParentalControl.access(item.name)
        if (access === ParentalControl.Open) {
            open()
        } else if (access === ParentalControl.NeedsPin) {
            pinDialog.verify(ParentalControl.currentAccountId(), function() { screen._afterPin = open })
        }
    }

    function _focusTabs() {
        tabRow.currentIndex = screen.currentTab
        tabRow.forceActiveFocus()
    }

    // Down from the tabs or the field: the shown page's first result, else nothing to reach.
    function _focusPage(): bool {
        if (searchModel.status === CatalogueSearch.Failed) {
            retryButton.forceActiveFocus()
            return true
        }
        if (screen.currentTab === 0)
            return allPage.focusFirst()
        const grid = [liveGrid, movieGrid, seriesGrid][screen.currentTab - 1]
        if (grid.count === 0)
            return false
        if (grid.currentIndex < 0 || grid.currentIndex >= grid.count)
            grid.currentIndex = 0
        grid.forceActiveFocus()
        return true
    }

    // A failed download puts the focus on Retry, unless the user is typing.
    Connections {
        target: searchModel
        function onStatusChanged() {
            screen.afterFrame(function() {
                if (searchModel.status === CatalogueSearch.Failed && !searchField.editing)
                    retryButton.forceActiveFocus()
                else if (searchModel.status === CatalogueSearch.Ready && retryButton.activeFocus)
                    searchField.forceActiveFocus()
            })
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#0A0F1A" }
            GradientStop { position: 1; color: "#0F172A" }
        }
    }

    // ---- title bar -------------------------------------------------------------------------------
    Item {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 64
        BackButton {
            id: backButton
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            KeyNavigation.down: searchField
        }
        Text {
            objectName: "searchTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "Global Search"
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.titleLarge.pixelSize
            font.bold: true
        }
    }

    // ---- search field ----------------------------------------------------------------------------
    Item {
        id: fieldHolder
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: screen.height * 0.12
        anchors.leftMargin: screen.width * 0.05
        anchors.rightMargin: screen.width * 0.05
        height: searchField.height
        scale: searchField.highlighted ? 1.02 : 1
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

        TvTextField {
            id: searchField
            objectName: "searchField"
            width: parent.width
            hint: "Search Movies, Series, Channels..."
            prefixIcon: "search"
            arrowsLeaveField: true
            focus: true
            onEdited: function(text) { searchModel.query = text }
            KeyNavigation.up: backButton
            Keys.onDownPressed: function(event) {
                if (searchModel.status === CatalogueSearch.Failed)
                    retryButton.forceActiveFocus()
                else
                    screen._focusTabs()
                event.accepted = true
            }

            Spinner {
                objectName: "searchSpinner"
                visible: searchModel.status === CatalogueSearch.Loading
                size: 22
                color: AppTheme.primary
            }
        }
    }

    // ---- tabs ------------------------------------------------------------------------------------
    ListView {
        id: tabRow
        objectName: "tabRow"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: fieldHolder.bottom
        anchors.topMargin: 20
        anchors.leftMargin: screen.width * 0.05
        anchors.rightMargin: screen.width * 0.05
        height: 50
        orientation: ListView.Horizontal
        spacing: 15
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        // Room for the focused tab's scale.
        leftMargin: 4
        rightMargin: 4
        model: 4
        // The row, not each tab, is what an arrow from elsewhere reaches: entering it focuses the
        // selected tab.
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) currentIndex = screen.currentTab

        Keys.onUpPressed: function(event) { searchField.forceActiveFocus(); event.accepted = true }
        Keys.onDownPressed: function(event) { event.accepted = screen._focusPage() }
        // Past the last tab the focus stays: a neighbouring page's results lie to the right.
        Keys.onRightPressed: function(event) { event.accepted = tabRow.currentIndex >= tabRow.count - 1 }
        Keys.onLeftPressed: function(event) { event.accepted = tabRow.currentIndex <= 0 }

        delegate: FocusableCard {
            id: tab
            required property int index
            readonly property bool selected: screen.currentTab === index
            readonly property string label: index === 0 ? "All"
                : index === 1 ? "Live TV (" + searchModel.live.count + ")"
                : index === 2 ? "Movies (" + searchModel.movies.count + ")"
                : "Series (" + searchModel.series.count + ")"

            objectName: "tab_" + index
            focusScale: 1.05
            focus: ListView.isCurrentItem
            activeFocusOnTab: false
            width: tabText.implicitWidth + 100
            height: ListView.view.height
            onActivated: screen.currentTab = index

            Rectangle {
                anchors.fill: parent
                anchors.topMargin: 4
                anchors.bottomMargin: 4
                radius: 8
                color: tab.selected ? AppTheme.primary : AppTheme.alpha("white", 0.1)
                Text {
                    id: tabText
                    objectName: "tabText"
                    anchors.centerIn: parent
                    text: tab.label
                    color: tab.selected ? "black" : "white"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 15
                    font.bold: true
                }
            }
        }
    }

    // ---- pages -----------------------------------------------------------------------------------
    SwipeView {
        id: pages
        objectName: "pages"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: tabRow.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        clip: true
        visible: searchModel.status !== CatalogueSearch.Failed

        // ---- "All" ----
        Item {
            id: allPage
            objectName: "allPage"
            // Off-screen pages take no focus from the arrow keys.
            enabled: SwipeView.isCurrentItem

            function rows() {
                return [liveSection.list, movieSection.list, seriesSection.list]
            }

            function focusFirst(): bool {
                for (const row of allPage.rows()) {
                    if (row.count > 0) {
                        allPage.focusRow(row)
                        return true
                    }
                }
                return false
            }
            function focusRow(row: ListView) {
                if (row.currentIndex < 0 || row.currentIndex >= row.count)
                    row.currentIndex = 0
                row.forceActiveFocus()
                // Bring the row's section into view.
                const section = row.parent
                const top = section.y
                const bottom = section.y + section.height
                if (top < allFlick.contentY)
                    allFlick.contentY = top
                else if (bottom > allFlick.contentY + allFlick.height)
                    allFlick.contentY = bottom - allFlick.height
            }
            // The next row with results above (-1) or below (+1) `row`; the tabs above the first.
            function moveFrom(row: ListView, step: int): bool {
                const rows = allPage.rows()
                for (let i = rows.indexOf(row) + step; i >= 0 && i < rows.length; i += step) {
                    if (rows[i].count > 0) {
                        allPage.focusRow(rows[i])
                        return true
                    }
                }
                if (step < 0) {
                    screen._focusTabs()
                    return true
                }
                return false
            }

            Text {
                objectName: "typeToSearch"
                anchors.centerIn: parent
                visible: searchModel.query.length === 0
                text: "Type to search..."
                color: AppTheme.textSecondary
                font: AppTheme.titleLarge
            }

            Text {
                objectName: "noResultsFound"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                anchors.topMargin: 50
                visible: searchModel.query.length > 0 && searchModel.live.count === 0
                         && searchModel.movies.count === 0 && searchModel.series.count === 0
                text: "No results found"
                color: AppTheme.textSecondary
                font: AppTheme.titleMedium
            }

            Flickable {
                id: allFlick
                anchors.fill: parent
                anchors.margins: 16
                visible: searchModel.query.length > 0
                contentHeight: sections.height
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Behavior on contentY { NumberAnimation { duration: 150 } }

                Column {
                    id: sections
                    width: allFlick.width

                    SearchResultRow {
                        id: liveSection
                        title: "Live TV"
                        results: searchModel.live
                        objectName: "liveSection"
                        active: allPage.SwipeView.isCurrentItem && screen._rowsReady > 0
                        onActivated: function(row) { screen._activate(searchModel.live, "live", row) }
                        onLeaveUp: allPage.moveFrom(liveSection.list, -1)
                        onLeaveDown: allPage.moveFrom(liveSection.list, 1)
                    }
                    SearchResultRow {
                        id: movieSection
                        title: "Movies"
                        results: searchModel.movies
                        objectName: "movieSection"
                        active: allPage.SwipeView.isCurrentItem && screen._rowsReady > 1
                        onActivated: function(row) { screen._activate(searchModel.movies, "movie", row) }
                        onLeaveUp: allPage.moveFrom(movieSection.list, -1)
                        onLeaveDown: allPage.moveFrom(movieSection.list, 1)
                    }
                    SearchResultRow {
                        id: seriesSection
                        title: "Series"
                        results: searchModel.series
                        objectName: "seriesSection"
                        active: allPage.SwipeView.isCurrentItem && screen._rowsReady > 2
                        onActivated: function(row) { screen._activate(searchModel.series, "series", row) }
                        onLeaveUp: allPage.moveFrom(seriesSection.list, -1)
                        onLeaveDown: allPage.moveFrom(seriesSection.list, 1)
                    }
                }
            }
        }

        SearchResultGrid {
            id: liveGrid
            objectName: "liveGrid"
            enabled: SwipeView.isCurrentItem
            active: SwipeView.isCurrentItem
            results: searchModel.live
            onActivated: function(row) { screen._activate(searchModel.live, "live", row) }
            onLeaveUp: screen._focusTabs()
        }
        SearchResultGrid {
            id: movieGrid
            objectName: "movieGrid"
            enabled: SwipeView.isCurrentItem
            active: SwipeView.isCurrentItem
            results: searchModel.movies
            onActivated: function(row) { screen._activate(searchModel.movies, "movie", row) }
            onLeaveUp: screen._focusTabs()
        }
        SearchResultGrid {
            id: seriesGrid
            objectName: "seriesGrid"
            enabled: SwipeView.isCurrentItem
            active: SwipeView.isCurrentItem
            results: searchModel.series
            onActivated: function(row) { screen._activate(searchModel.series, "series", row) }
            onLeaveUp: screen._focusTabs()
        }
    }

    // ---- a failed download -----------------------------------------------------------------------
    Column {
        objectName: "searchFailure"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: tabRow.bottom
        anchors.topMargin: 50
        width: Math.min(parent.width * 0.8, 720)
        spacing: 14
        visible: searchModel.status === CatalogueSearch.Failed
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "cloud_off"
            color: AppTheme.textSecondary
            font.family: AppTheme.iconFamily
            font.pixelSize: 56
        }
        Text {
            objectName: "searchFailureTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "The catalogue could not be downloaded, so nothing can be found."
            color: AppTheme.text
            font: AppTheme.titleMedium
        }
        Text {
            objectName: "searchError"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: searchModel.error
            color: AppTheme.textSecondary
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
        }
        PrimaryButton {
            id: retryButton
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Retry"
            icon: "refresh"
            onActivated: searchModel.load()
            KeyNavigation.up: searchField
        }
    }
}
