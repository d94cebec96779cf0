import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// The settings screen in the real shell, driven by keys: both layouts, what it shows with
// nothing stored, that each choice is stored, survives a restart and reaches where it is read,
// the parental switch and PIN, the Auto-Start switch against the real plug-in, an unreadable
// preferences file, the country lookup against the demo panel, and Logout from either layout.
// Also the "My Profile" screen and a start by the autostart entry.
TestCase {
    id: testCase
    name: "SettingsScreen"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        width: 1280
        height: 720
    }

    SignalSpy {
        id: choiceAsked
        target: ExternalPlayerService
        signalName: "choiceRequested"
    }

    function stack() { return findChild(shell, "stack") }
    function current() { return stack().currentItem }
    // The named item of the layout in use (both layouts hold the section controls).
    function item(name) {
        const screen = current()
        const layout = screen.twoPane === undefined ? null
                     : findChild(screen, screen.twoPane ? "twoPaneLayout" : "compactLayout")
        return (layout ? findChild(layout, name) : null) ?? findChild(screen, name)
    }
    function settled() { return !stack().busy }
    function entryPath() { return TestSupport.configDir() + "/autostart/tst_qml.desktop" }
    function preferencesPath() { return TestSupport.configDir() + "/tessel-player/preferences.conf" }

    function logIn() {
        verify(TestSupport.loginDemo())
        AppRoot.authBloc.getUser()
        tryCompare(AppRoot.authBloc, "status", AuthBloc.AuthSuccess)
    }

    // Opens "/settings" above `below` (a named route) and waits until it is on top.
    function openSettings(below) {
        if (below) {
            Router.clearAndPushNamed(below)
            Router.pushNamed("/settings")
        } else {
            Router.clearAndPushNamed("/settings")
        }
        tryVerify(function() { return current().routeName === "/settings" && settled() })
        return current()
    }

    // Focuses `target` and presses Return on it, as a remote's Select.
    function select(target) {
        verify(target !== null)
        target.forceActiveFocus()
        verify(target.activeFocus)
        keyClick(Qt.Key_Return)
    }

    // Shows section `index`: from the sidebar in two panes, by its card and page otherwise.
    function showSection(index) {
        const screen = current()
        if (screen.twoPane)
            select(item("sideEntry" + index))
        else
            select(item("sectionCard" + index))
        compare(screen.selectedSection, index)
    }

    function init() {
        shell.width = 1280
        shell.height = 720
        TestSupport.clearPanelFaults()
        TestSupport.resetStore()
        TestSupport.removePath(TestSupport.configDir() + "/autostart")
        TestSupport.removePath(TestSupport.configDir() + "/tessel-player")
        FirstRun.setAutostarted(false)
        MessageBars.hide()
        choiceAsked.clear()
    }

    function cleanup() {
        ExternalPlayerService.playerMode = "builtin"
        FirstRun.setAutostarted(false)
        TestSupport.removePath(TestSupport.configDir() + "/autostart")
        TestSupport.removePath(TestSupport.configDir() + "/tessel-player")
    }

    function test_layouts_data() {
        return [
            { tag: "1280x720", w: 1280, h: 720, twoPane: true, sidebar: 280, subtitles: true },
            { tag: "800x1000", w: 800, h: 1000, twoPane: false },
            { tag: "700x500", w: 700, h: 500, twoPane: true, sidebar: 238, subtitles: false },
        ]
    }

    function test_layouts(data) {
        shell.width = data.w
        shell.height = data.h
        const screen = openSettings()
        compare(screen.twoPane, data.twoPane)
        compare(screen.selectedSection, 0)
        if (data.twoPane) {
            fuzzyCompare(item("sidebar").width, data.sidebar, 0.5)
            compare(findChild(item("sideEntry1"), "entrySubtitle").visible, data.subtitles)
            verify(findChild(item("sideEntry0"), "accentBar").visible)
            verify(!findChild(item("sideEntry1"), "accentBar").visible)
            verify(item("panelArea").visible)
            // Nothing is focused at first; the arrows reach the entries.
            verify(!item("sideEntry0").activeFocus)
            select(item("sideEntry0"))
            keyClick(Qt.Key_Down)
            verify(item("sideEntry1").activeFocus)
            keyClick(Qt.Key_Return)
            compare(screen.selectedSection, 1)
            verify(item("changePinButton").visible)
            verify(!item("noUserInfo").visible)
        } else {
            verify(item("sectionList").visible)
            compare(item("compactTitle").text, "Settings")
            select(item("sectionCard3"))
            verify(screen.detailOpen)
            verify(item("sectionPage").visible)
            compare(item("compactTitle").text, "Date & Time")
            // Back returns to the list, with its card focused, and stays on the screen.
            keyClick(Qt.Key_Escape)
            verify(!screen.detailOpen)
            compare(Router.currentRoute, "/settings")
            tryVerify(function() { return item("sectionCard3").activeFocus })
            compare(item("compactTitle").text, "Settings")
        }
    }

    function test_nothingStored() {
        logIn()
        const screen = openSettings()
        // Account section.
        compare(item("accountName").text, "demo")
        compare(findChild(item("statusPill"), "pillText").text, "Active")
        verify(item("statusPill").active)
        compare(findChild(item("maxConnectionsRow"), "infoValue").text, "4")
        compare(findChild(item("expiryRow"), "infoValue").text, Helpers.formatExpiration("1893456000"))
        showSection(1)
        verify(item("parentalSwitch").visible)
        verify(item("parentalSwitch").checked)
        showSection(2)
        verify(item("formatDefault").selected)
        verify(!item("formatTs").selected && !item("formatM3u8").selected)
        verify(item("playerBuiltin").selected)
        verify(!item("autoStartSwitch").checked)
        showSection(3)
        verify(item("time24").selected)
        verify(item("zoneAuto").selected)
        verify(item("deviceTimezone").visible)
        verify(!item("timezoneList").visible)
        verify(/^Preview: \d\d:\d\d$/.test(item("timePreview").text), item("timePreview").text)
        showSection(5)
        verify(/^\d+\.\d+\.\d+$/.test(findChild(item("versionRow"), "infoValue").text))
    }

    function test_notLoggedIn() {
        openSettings()
        verify(item("noUserInfo").visible)
        showSection(1)
        verify(!item("parentalSwitch").visible)
        // "Change PIN" does nothing without an account.
        select(item("changePinButton"))
        verify(!item("pinDialogHost").opened)
    }

    // Each choice is stored, survives a restart, shows again, and is what the next address,
    // the next play and the next guide text use.
    function test_choicesSurviveRestart() {
        logIn()
        openSettings()
        showSection(2)
        select(item("formatM3u8"))
        select(item("playerAsk"))
        showSection(3)
        select(item("time12"))
        verify(/^Preview: \d\d:\d\d (AM|PM)$/.test(item("timePreview").text), item("timePreview").text)
        compare(TestSupport.storeRead("settings", "stream_format"), "m3u8")
        compare(TestSupport.storeRead("settings", "player_mode"), "ask")
        compare(TestSupport.storeRead("settings", "time_format"), "h12")

        TestSupport.restartStore()
        openSettings()
        showSection(2)
        verify(item("formatM3u8").selected)
        verify(!item("formatDefault").selected)
        verify(item("playerAsk").selected)
        showSection(3)
        verify(item("time12").selected)

        const address = PlayerControls.zapAddress("7")
        verify(/\/7\.m3u8$/.test(address), "the next live address ends in .m3u8")
        const start = new Date(Date.UTC(2026, 2, 5, 21, 30))
        const end = new Date(Date.UTC(2026, 2, 5, 22, 45))
        verify(/^\d\d:\d\d (AM|PM) - \d\d:\d\d (AM|PM)/.test(DateTimeFormatService.formatTimeRange(start, end)))
        ExternalPlayerService.play("Demo", "http://127.0.0.1:9/none.ts")
        tryCompare(choiceAsked, "count", 1)
        const sheet = findChild(shell, "playerChoiceSheet")
        tryVerify(function() { return sheet.opened })
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !sheet.opened })
        compare(Router.currentRoute, "/settings")
    }

    function test_parentalSwitch() {
        logIn()
        openSettings()
        showSection(1)
        const row = item("parentalSwitch")
        const dialog = item("pinDialogHost")
        const key = "parental_control_enabled_" + ParentalControl.currentAccountId()
        // Off asks for the PIN; Cancel leaves the lock on.
        select(row)
        tryVerify(function() { return dialog.opened })
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !dialog.opened })
        verify(row.checked)
        compare(TestSupport.storeRead("settings", key), undefined)
        // The right PIN (the default while none is set) switches it off.
        select(row)
        tryVerify(function() { return dialog.opened })
        for (const digit of [Qt.Key_4, Qt.Key_8, Qt.Key_2, Qt.Key_6])
            keyClick(digit)
        tryVerify(function() { return !dialog.opened })
        verify(!row.checked)
        compare(TestSupport.storeRead("settings", key), false)
        // On needs no PIN.
        select(row)
        verify(!dialog.opened)
        verify(row.checked)
        compare(TestSupport.storeRead("settings", key), true)
    }

    function test_changePin() {
        logIn()
        openSettings()
        showSection(1)
        const dialog = item("pinDialogHost")
        select(item("changePinButton"))
        tryVerify(function() { return dialog.opened })
        for (const digit of [Qt.Key_4, Qt.Key_8, Qt.Key_2, Qt.Key_6])
            keyClick(digit)
        // The set dialog follows once the first has gone.
        tryVerify(function() { return dialog.opened && findChild(dialog, "pinTitle") !== null
                                       && findChild(dialog, "pinTitle").text === "Enter New PIN" }, 5000)
        for (let round = 0; round < 2; ++round)
            for (const digit of [Qt.Key_1, Qt.Key_9, Qt.Key_7, Qt.Key_3])
                keyClick(digit)
        tryVerify(function() { return !dialog.opened })
        compare(MessageBars.text, "PIN Updated")
        verify(ParentalControl.verifyPin("1973") === "")
        compare(ParentalControl.verifyPin("4826"), "Incorrect PIN")
    }

    // About's "Check for Updates" reports every outcome and offers a newer version; the Speed
    // Test section opens the speed test page.
    function test_updatesAndSpeedTestAreReached() {
        logIn()
        const screen = openSettings()
        showSection(5)
        const checked = Qt.createQmlObject('import QtTest; SignalSpy { signalName: "checkFinished" }', testCase)
        checked.target = findChild(screen, "updateService")
        select(item("checkUpdatesButton"))
        compare(MessageBars.text, "Checking for updates...")
        tryCompare(checked, "count", 1, 15000)
        compare(MessageBars.text, "Your app is up to date!")

        TestSupport.setPanelUpdateVersion("99.0.0")
        select(item("checkUpdatesButton"))
        tryCompare(checked, "count", 2, 15000)
        const dialog = findChild(screen, "updateDialog")
        tryVerify(function() { return dialog.visible })
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !dialog.visible })
        TestSupport.setPanelUpdateVersion("")
        checked.destroy()

        showSection(4)
        select(item("startSpeedTestButton"))
        tryVerify(function() { return current().objectName === "speedTestScreen" && settled() })
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return current().routeName === "/settings" && settled() })
    }

    function test_autoStart() {
        openSettings()
        showSection(2)
        const row = item("autoStartSwitch")
        select(row)
        tryVerify(function() { return row.checked })
        verify(TestSupport.fileExists(entryPath()))
        verify(TestSupport.readFile(entryPath()).indexOf(" --autostart\n") > 0)
        verify(/auto_start_enabled=true/.test(TestSupport.readFile(preferencesPath())))
        compare(MessageBars.shown, false)

        keyClick(Qt.Key_Return)
        tryVerify(function() { return !row.checked })
        verify(!TestSupport.fileExists(entryPath()))
        verify(/auto_start_enabled=false/.test(TestSupport.readFile(preferencesPath())))

        // The plug-in cannot write the entry and answers false: the switch stays off.
        verify(TestSupport.removePath(TestSupport.configDir() + "/autostart"))
        verify(TestSupport.writeFile(TestSupport.configDir() + "/autostart", ""))
        keyClick(Qt.Key_Return)
        compare(MessageBars.text, "Auto-Start could not be set up on this system")
        verify(!row.checked)
        verify(!findChild(row, "switch").checked)
        verify(/auto_start_enabled=false/.test(TestSupport.readFile(preferencesPath())))
    }

    // A preferences file that cannot be read: the switch says so and changes nothing, and every
    // other setting works as before.
    function test_unreadablePreferences() {
        verify(TestSupport.makePath(preferencesPath()))
        openSettings()
        showSection(2)
        const row = item("autoStartSwitch")
        verify(!row.checked)
        select(row)
        compare(MessageBars.text, "Auto-Start is unavailable: the preferences file could not be read")
        verify(!row.checked)
        verify(!TestSupport.fileExists(entryPath()))
        verify(TestSupport.fileExists(preferencesPath()))
        select(item("formatTs"))
        compare(TestSupport.storeRead("settings", "stream_format"), "ts")
    }

    function test_countryDetection() {
        const screen = openSettings()
        findChild(screen, "settingsModel").geoServiceBase = TestSupport.panelUrl
        showSection(3)
        select(item("detectCountryButton"))
        compare(MessageBars.text, "Detecting country, please wait...")
        tryCompare(MessageBars, "text", "Detected timezone: Paris (France)", 10000)
        verify(item("zoneManual").selected)
        compare(TestSupport.storeRead("settings", "timezone_id"), "europe_paris")
        const list = item("timezoneList")
        verify(list.visible)
        compare(list.currentText.indexOf("Paris (France) - UTC+0"), 0)
        verify(item("activeTimezone").text.indexOf("Paris (UTC+0") === 0)
        // The drop-down by keys: Down on the focused list chooses the next row.
        list.forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(TestSupport.storeRead("settings", "timezone_id"), "europe_madrid")
        verify(item("activeTimezone").text.indexOf("Madrid") === 0)
    }

    function test_logout_data() {
        return [
            { tag: "sidebar", w: 1280, h: 720, entry: "logoutEntry" },
            { tag: "compact page", w: 800, h: 1000, entry: "logoutCard" },
        ]
    }

    function test_logout(data) {
        shell.width = data.w
        shell.height = data.h
        logIn()
        // First run done: the splash then stays until it knows the login state.
        TestSupport.storeWrite("", "disclaimer_accepted", true)
        TestSupport.storeWrite("", "device_type", "tv")
        const screen = openSettings("/profiles")
        if (!screen.twoPane) {
            // From a section's page: back to the list, then Logout.
            select(item("sectionCard2"))
            keyClick(Qt.Key_Escape)
            verify(!screen.detailOpen)
        }
        select(item(data.entry))
        compare(Router.stack, ["/"])
        tryVerify(function() { return TestSupport.storeRead("", "user") === undefined })
        tryVerify(function() { return AppRoot.authBloc.status !== AuthBloc.AuthSuccess })
    }

    function test_accountProfile() {
        logIn()
        Router.clearAndPushNamed("/account-profile")
        tryVerify(function() { return current().routeName === "/account-profile" && settled() })
        compare(item("usernameValue").text, "demo")
        verify(item("serverValue").text.length > 0)
        compare(item("expiryValue").text, Qt.formatDate(new Date(1893456000 * 1000), "yyyy-MM-dd"))
        verify(/^\d+ Days$/.test(item("remainingValue").text))
        compare(item("trialValue").text, "No")
        compare(item("activeConnectionsValue").text, "0")
        compare(item("createdValue").text, Qt.formatDate(new Date(1700000000 * 1000), "yyyy-MM-dd"))
        compare(item("maxConnectionsValue").text, "4")
        verify(!item("notLoggedIn").visible)
        select(item("switchUserButton"))
        tryCompare(Router, "currentRoute", "/profiles")
        compare(Router.depth, 2)
    }

    function test_accountProfileWithoutAccount() {
        Router.clearAndPushNamed("/account-profile")
        tryVerify(function() { return current().routeName === "/account-profile" && settled() })
        verify(item("notLoggedIn").visible)
        verify(!item("switchUserButton").visible)
    }

    // Started by the autostart entry, the splash goes to the account's home as soon as it
    // knows the account: at no moment does it sit on "/" with the account known.
    function test_autostartSkipsSplashWait() {
        logIn()
        TestSupport.storeWrite("settings", "first_login_shown_" + ParentalControl.currentAccountId(), true)
        TestSupport.storeWrite("", "disclaimer_accepted", true)
        TestSupport.storeWrite("", "device_type", "tv")
        FirstRun.setAutostarted(true)
        Router.clearAndPushNamed("/")
        let waited = false
        tryVerify(function() {
            // The splash has its answer and still stands.
            if (Router.currentRoute === "/" && current().leaving)
                waited = true
            return Router.currentRoute === "/home"
        }, 10000)
        verify(!waited, "the splash waited with the account known")
        compare(Router.depth, 1)
    }
}
