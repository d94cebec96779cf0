import QtQuick
import QtTest
import Tessel
import Tessel.Core
import TesselTest

// The profiles screen in the real shell: grid columns, the active badge, switching and
// deleting through the confirmation dialog.
TestCase {
    id: testCase
    name: "ProfilesScreen"
    width: 1920
    height: 1080
    visible: true
    when: windowShown

    property int authEmissions: 0
    Connections {
        target: AppRoot.authBloc
        function onStateEmitted() { testCase.authEmissions += 1 }
    }

    AppShell {
        id: shell
        width: 1920
        height: 1080
    }

    function stack() { return findChild(shell, "stack") }
    function current() { return stack().currentItem }
    function item(name) { return findChild(current(), name) }
    function open() {
        Router.clearAndPushNamed("/profiles")
        tryVerify(function() { return current() && current().routeName === "/profiles" && !stack().busy }, 5000)
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthProfilesLoaded)
        return current()
    }
    function cards() {
        const grid = item("profileGrid")
        const list = []
        for (let i = 0; i < grid.children.length; ++i)
            if (grid.children[i].objectName.startsWith("profileCard"))
                list.push(grid.children[i])
        return list
    }
    // The cards once the grid has placed them (a key pressed before that has nothing to aim at).
    function placedCards(count) {
        tryVerify(function() {
            const c = cards()
            return c.length === count && c[count - 1].x + c[count - 1].y > 0
        })
        return cards()
    }
    function activeNames() {
        return cards().filter(c => findChild(c, "activeBadge").visible).map(c => findChild(c, "profileName").text)
    }

    function init() {
        shell.width = 1920
        shell.height = 1080
        TestSupport.resetStore()
        MessageBars.hide()
    }

    function test_emptyList() {
        open()
        verify(item("emptyText").visible)
        compare(item("emptyText").text, "No profiles found. Please add a user.")
    }

    function test_columnsByWidth_data() {
        return [
            { tag: "1200", w: 1200, columns: 4 },
            { tag: "1199", w: 1199, columns: 3 },
            { tag: "900", w: 900, columns: 3 },
            { tag: "600", w: 600, columns: 2 },
            { tag: "599", w: 599, columns: 1 },
        ]
    }

    function test_columnsByWidth(data) {
        verify(TestSupport.loginDemo())
        shell.width = data.w
        open()
        compare(item("profileGrid").columns, data.columns)
        compare(cards()[0].height, 100)
    }

    function test_activeBadgeAndM3uProfile() {
        verify(TestSupport.loginDemo("demo", "demo"))
        verify(TestSupport.loginM3uDemo("Living room", "/playlist.m3u"))
        verify(TestSupport.loginDemo("ann", "pw"))
        open()
        compare(cards().length, 3)
        compare(activeNames(), ["ann"])
        const m3u = cards()[1]
        compare(findChild(m3u, "profileName").text, "Living room")
        compare(findChild(m3u, "profileSubtitle").text, "M3U Playlist")
        compare(findChild(cards()[0], "profileSubtitle").text, "demo.tessel.local")
        // The first card has the focus.
        verify(cards()[0].activeFocus)
    }

    function test_cancelSendsNothing() {
        verify(TestSupport.loginDemo())
        open()
        const emitted = authEmissions
        cards()[0].forceActiveFocus()
        keyClick(Qt.Key_Right)
        verify(findChild(cards()[0], "deleteButton").activeFocus)
        keyClick(Qt.Key_Return)
        const dialog = item("deleteDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Delete Profile")
        // Cancel has the focus in the dialog.
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(authEmissions, emitted)
        compare(cards().length, 1)
        verify(TestSupport.storeRead("", "user") !== undefined)
    }

    function test_deletingActiveProfile() {
        verify(TestSupport.loginDemo("demo", "demo"))
        verify(TestSupport.loginDemo("ann", "pw"))
        open()
        compare(activeNames(), ["ann"])
        mouseClick(findChild(cards()[1], "deleteButton"))
        const dialog = item("deleteDialog")
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        tryVerify(function() { return cards().length === 1 })
        compare(findChild(cards()[0], "profileName").text, "demo")
        compare(activeNames(), [])
        compare(TestSupport.storeRead("", "user"), undefined)
        compare(Router.currentRoute, "/profiles")
    }

    function test_switchGoesHome() {
        verify(TestSupport.loginDemo("demo", "demo"))
        verify(TestSupport.loginDemo("ann", "pw"))
        Router.clearAndPushNamed("/intro")
        Router.pushNamed("/profiles")
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthProfilesLoaded)
        tryVerify(function() { return current().routeName === "/profiles" && cards().length === 2 })
        cards()[0].forceActiveFocus()
        keyClick(Qt.Key_Select)
        tryCompare(Router, "currentRoute", "/home")
        compare(Router.stack, ["/home"])
        compare(TestSupport.storeRead("", "user").user_info.username, "demo")
    }

    function test_addUserOpensIntroOnTop() {
        open()
        mouseClick(item("addUserButton"))
        tryCompare(Router, "currentRoute", "/intro")
        compare(Router.stack, ["/profiles", "/intro"])
    }

    // By keys only: Right walks card, bin, next card; Left and Down/Up reach the neighbours;
    // a dialog that closes gives the focus back to the bin that opened it.
    function test_arrowsReachEveryCard() {
        verify(TestSupport.loginDemo("demo", "demo"))
        verify(TestSupport.loginDemo("ann", "pw"))
        verify(TestSupport.loginDemo("blank", ""))
        verify(TestSupport.loginM3uDemo("One", "/playlist.m3u?list=1"))
        verify(TestSupport.loginM3uDemo("Two", "/playlist.m3u?list=2"))
        open()
        const c = placedCards(5)
        compare(item("profileGrid").columns, 4)
        tryVerify(function() { return c[0].activeFocus })
        for (let i = 0; i < 4; ++i) {
            keyClick(Qt.Key_Right)
            verify(findChild(c[i], "deleteButton").activeFocus, "bin " + i)
            if (i < 3) {
                keyClick(Qt.Key_Right)
                verify(c[i + 1].activeFocus, "card " + (i + 1))
            }
        }
        keyClick(Qt.Key_Left)
        verify(c[3].activeFocus)
        keyClick(Qt.Key_Left)
        verify(c[2].activeFocus)
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Left)
        verify(c[0].activeFocus)
        keyClick(Qt.Key_Down)
        verify(c[4].activeFocus)
        keyClick(Qt.Key_Right)
        verify(findChild(c[4], "deleteButton").activeFocus)
        keyClick(Qt.Key_Up)
        verify(c[0].activeFocus)
    }

    function test_dialogGivesFocusBack_data() {
        return [
            { tag: "Cancel", key: Qt.Key_Return },
            { tag: "Back", key: Qt.Key_Escape },
        ]
    }

    function test_dialogGivesFocusBack(data) {
        verify(TestSupport.loginDemo("demo", "demo"))
        verify(TestSupport.loginDemo("ann", "pw"))
        verify(TestSupport.loginDemo("blank", ""))
        open()
        const c = placedCards(3)
        tryVerify(function() { return c[0].activeFocus })
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        const bin = findChild(c[1], "deleteButton")
        verify(bin.activeFocus)
        keyClick(Qt.Key_Return)
        const dialog = item("deleteDialog")
        tryCompare(dialog, "opened", true)
        keyClick(data.key)
        tryCompare(dialog, "visible", false)
        tryVerify(function() { return bin.activeFocus })
        compare(c.length, 3)
        keyClick(Qt.Key_Right)
        verify(c[2].activeFocus)
    }

    // Profiles and the ways to log in lead to each other: going there and back, by keys, leaves
    // the stack as it was.
    function test_addUserAndBackKeepsTheStack() {
        verify(TestSupport.loginDemo())
        Router.clearAndPushNamed("/intro")
        tryVerify(function() { return current().routeName === "/intro" && !stack().busy })
        for (let round = 0; round < 2; ++round) {
            item("optionUsers").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(function() { return current().routeName === "/profiles" && !stack().busy })
            compare(Router.stack, ["/intro", "/profiles"])
            item("addUserButton").forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(function() { return current().routeName === "/intro" && !stack().busy })
            compare(Router.stack, ["/intro"])
            compare(stack().depth, 1)
        }
        // Through the Xtream login's USER LIST as well.
        item("optionXtream").forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return current().routeName === "/register" && !stack().busy })
        item("userListButton").forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return current().routeName === "/profiles" && !stack().busy })
        compare(Router.stack, ["/intro", "/register", "/profiles"])
        item("addUserButton").forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryVerify(function() { return current().routeName === "/intro" && !stack().busy })
        compare(Router.stack, ["/intro"])
        compare(stack().depth, 1)
    }
}
