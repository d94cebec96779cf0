import QtQuick
import QtQuick.Controls
import QtTest
import Tessel
import Tessel.Core
import TesselTest

// The browser components in a real window under the shell: the category menu's search, the
// compact form of channel rows, the title bar's timeline button and clock, arrows leaving a
// search field, network images falling back to their icon, and the heart kept from the keys.
TestCase {
    id: testCase
    name: "BrowserComponents"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    // The window size the sizing layer sees (ScreenSize follows the shell); resized by tests.
    Item {
        id: frame
        width: 1280
        height: 720
        AppShell {
            id: shell
            anchors.fill: parent
        }
    }

    Rectangle {
        id: stage
        anchors.fill: parent
        z: 5
        color: AppTheme.background
        readonly property bool focusRoot: true
        // What the shell does for its screens: unhandled arrows move by direction.
        Keys.onPressed: function(event) {
            if (DirectionalFocus.move(stage.Window.activeFocusItem, event.key))
                event.accepted = true
        }

        AppBarLive {
            id: appBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 80
        }

        SideCategoryMenu {
            id: menu
            x: 20
            y: 100
            width: 300
            height: 400
            categories: TestSupport.categoryList(JSON.stringify([
                { category_id: "1", category_name: "Sports" },
                { category_id: "2", category_name: "UK | News" },
                { category_id: "3", category_name: "Motorsport" },
                { category_id: "4" },
            ]))
        }

        Column {
            x: 360
            y: 100
            width: 420
            spacing: 8
            ListChannelItem {
                id: rowA
                width: parent.width
                name: "Northwind News"
                logo: ""
                property int heartClicks: 0
                property int activations: 0
                onHeartClicked: heartClicks += 1
                onActivated: activations += 1
            }
            ListChannelItem {
                id: rowB
                width: parent.width
                name: "A channel with a very long name that goes on and on, far beyond what two lines of a narrow row can hold, ".repeat(4)
                logo: ""
            }
        }

        TvTextField {
            id: plainField
            x: 360
            y: 400
            width: 300
            hint: "Plain field"
        }
        FocusableCard {
            id: rightOfPlain
            x: 700
            y: 400
            width: 80
            height: 50
        }

        NetImage {
            id: netImage
            x: 820
            y: 100
            width: 50
            height: 50
        }
    }

    SignalSpy { id: selectedSpy; target: menu; signalName: "categorySelected" }
    SignalSpy { id: timelineSpy; target: appBar; signalName: "timelineRequested" }
    SignalSpy { id: searchSpy; target: appBar; signalName: "searchEdited" }

    function rowsOf(list) {
        const rows = []
        for (let i = 0; i < list.count; ++i)
            rows.push(list.itemAtIndex(i))
        return rows
    }

    function namesOf(list) {
        return rowsOf(list).map(function(row) { return row ? findChild(row, "categoryName").text : "" })
    }

    // The view takes its rows out after the model changed; wait for it to settle.
    function tryNames(list, names) {
        tryVerify(function() { return JSON.stringify(namesOf(list)) === JSON.stringify(names) }, 3000,
                  JSON.stringify(namesOf(list)))
    }

    function editing(field) {
        field.forceActiveFocus()
        field.startEditing(false)
        tryVerify(function() { return field.Window.activeFocusItem && field.Window.activeFocusItem.objectName === "input" })
    }

    function init() {
        selectedSpy.clear()
        timelineSpy.clear()
        searchSpy.clear()
        appBar.showTimeline = false
        appBar.searchText = ""
        menu.selectedCategoryId = ""
        findChild(menu, "categorySearch").text = ""
        rowA.heartClicks = 0
        rowA.activations = 0
        rowA.favourite = false
        plainField.text = ""
        netImage.source = ""
        TestSupport.clearPanelFaults()
        stage.forceActiveFocus()
    }

    function cleanup() {
        frame.height = 720
        OnScreenKeyboard.hide()
        tryCompare(OnScreenKeyboard, "open", false)
    }

    function test_sideMenuFiltersByTypedQuery() {
        const list = findChild(menu, "categoryList")
        tryNames(list, ["Sports", "UK | News", "Motorsport", "Unknown"])

        const search = findChild(menu, "categorySearch")
        compare(findChild(search, "hint").text, "Search By Categories...")
        editing(search)
        for (const ch of "sport")
            keyClick(ch)
        tryNames(list, ["Sports", "Motorsport"])

        // Activating a row reports its category; the selected one is drawn accented with an arrow.
        mouseClick(rowsOf(list)[1])
        compare(selectedSpy.count, 1)
        compare(selectedSpy.signalArguments[0][0], "3")
        compare(selectedSpy.signalArguments[0][1], "Motorsport")
        menu.selectedCategoryId = "3"
        const selected = rowsOf(list)[1]
        verify(findChild(selected, "selectedArrow").visible)
        verify(findChild(selected, "categoryName").font.bold)
        verify(!findChild(rowsOf(list)[0], "selectedArrow").visible)

        search.text = ""
        tryCompare(list, "count", 4)
    }

    function test_compactRows_data() {
        return [
            { tag: "1280x720", height: 720, logo: 50, lines: 2, minHeight: 60, textSize: 16 },
            { tag: "window 500 high is compact", height: 500, logo: 25, lines: 4, minHeight: 40, textSize: 11 },
        ]
    }

    function test_compactRows(data) {
        frame.height = data.height
        tryCompare(ScreenSize, "compact", data.height < 600)
        compare(findChild(rowA, "logoBox").width, data.logo)
        const name = findChild(rowB, "channelName")
        compare(name.maximumLineCount, data.lines)
        // The long name fills the lines it may have, and is cut after them.
        tryCompare(name, "lineCount", data.lines)
        verify(name.truncated)
        verify(rowA.height >= data.minHeight)
        const list = findChild(menu, "categoryList")
        compare(findChild(rowsOf(list)[0], "categoryName").font.pixelSize, data.textSize)
    }

    function test_timelineButtonOnlyWhenAsked() {
        const button = findChild(appBar, "timelineButton")
        verify(!button.visible)
        appBar.showTimeline = true
        verify(button.visible)
        compare(button.ToolTip.text, "Timeline View")
        mouseClick(button)
        compare(timelineSpy.count, 1)
        // The search box keeps to its quarter of the window.
        verify(findChild(appBar, "appBarSearch").width <= frame.width * 0.25 + 0.5)
        compare(findChild(findChild(appBar, "appBarSearch"), "hint").text, "Search...")
    }

    function test_clockFollowsTimeFormat() {
        const time = findChild(appBar, "clockTime")
        const date = findChild(appBar, "clockDate")
        Settings.timeFormat = Settings.H24
        tryVerify(function() { return /^\d\d:\d\d$/.test(time.text) }, 3000, time.text)
        verify(date.text.length > 0)
        Settings.timeFormat = Settings.H12
        tryVerify(function() { return /^\d\d:\d\d (AM|PM)$/.test(time.text) }, 3000, time.text)
        Settings.timeFormat = Settings.H24
    }

    function test_searchEditsReported() {
        const search = findChild(appBar, "appBarSearch")
        editing(search)
        keyClick("a")
        keyClick("b")
        compare(searchSpy.count, 2)
        compare(searchSpy.signalArguments[1][0], "ab")
        compare(appBar.searchText, "ab")
    }

    // A remote has no other way out of a field being edited than the arrows.
    function test_arrowsLeaveSearchField() {
        appBar.showTimeline = true
        const search = findChild(appBar, "appBarSearch")
        editing(search)
        keyClick("a")
        keyClick("b")
        keyClick(Qt.Key_Right)
        verify(findChild(appBar, "timelineButton").activeFocus)
        verify(!search.editing)
        compare(search.text, "ab")

        editing(search)
        keyClick(Qt.Key_Left)
        verify(findChild(appBar, "backButton").activeFocus)
        compare(search.text, "ab")

        // A field without the handler keeps its arrows for the cursor.
        editing(plainField)
        keyClick("x")
        keyClick("y")
        const input = findChild(plainField, "input")
        compare(input.cursorPosition, 2)
        keyClick(Qt.Key_Left)
        verify(plainField.editing)
        compare(input.cursorPosition, 1)
        keyClick(Qt.Key_Right)
        verify(!rightOfPlain.activeFocus)
        compare(input.cursorPosition, 2)
    }

    // With the on-screen keyboard open the arrows walk its keys: leaving the field then would
    // make typing by remote impossible.
    function test_arrowsStayWithOpenKeyboard() {
        appBar.showTimeline = true
        const search = findChild(appBar, "appBarSearch")
        search.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(OnScreenKeyboard, "open", true, 5000)
        keyClick(Qt.Key_Right)
        tryCompare(OnScreenKeyboard, "navigating", true)
        verify(search.editing)
        verify(!findChild(appBar, "timelineButton").activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(OnScreenKeyboard, "open", false)
    }

    function test_netImage_data() {
        return [
            { tag: "no address", path: "", fault: "", status: Image.Null, fallback: true },
            // An address of its own, so no copy cached by an earlier test answers for it.
            { tag: "HTML instead of an image", path: "/images/live/1.svg?html", fault: "broken-logos", status: Image.Error, fallback: true },
            { tag: "a logo", path: "/images/live/5.svg", fault: "", status: Image.Ready, fallback: false },
        ]
    }

    function test_netImage(data) {
        if (data.fault.length > 0)
            TestSupport.setPanelFault(data.fault)
        netImage.source = data.path.length > 0 ? TestSupport.panelUrl + data.path : ""
        tryCompare(netImage, "status", data.status, 10000)
        const fallback = findChild(netImage, "netImageFallback")
        compare(fallback.visible, data.fallback)
        compare(fallback.text, "tv")
        if (data.status === Image.Ready) {
            // Decoded at the drawn size, not the file's 256 pixels.
            const image = findChild(netImage, "netImageImage")
            verify(image.implicitWidth <= Math.ceil(netImage.width * ScreenSize.pixelRatio), image.implicitWidth)
            verify(image.visible)
        }
    }

    function test_heartIsForPointersOnly() {
        const heart = findChild(rowA, "heartButton")
        verify(!heart.activeFocusOnTab)
        compare(heart.text, "favorite_border")
        rowA.favourite = true
        compare(heart.text, "favorite")

        rowA.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(rowB.activeFocus)
        keyClick(Qt.Key_Backtab)
        verify(rowA.activeFocus)
        keyClick(Qt.Key_Return)
        compare(rowA.activations, 1)
        compare(rowA.heartClicks, 0)

        // A click on the heart is the heart's, not the row's.
        mouseClick(heart)
        compare(rowA.heartClicks, 1)
        compare(rowA.activations, 1)
    }

    function test_selectedRowHasItsBar() {
        const bar = findChild(rowA, "selectedBar")
        verify(!bar.visible)
        rowA.selected = true
        verify(bar.visible)
        compare(bar.width, 4)
        rowA.selected = false
    }
}
