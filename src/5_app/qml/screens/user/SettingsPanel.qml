pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// The selected section of the settings screen: its header and its controls. Every control
// calls the owner of its setting (Settings, DateTimeFormatService, ExternalPlayerService,
// AutoStart, the PIN dialog); what is shown is read back from those owners.
ColumnLayout {
    id: panel

    required property int section
    required property bool compact
    required property SettingsScreenModel model
    required property AccountDetails account
    required property ParentalControlWidget pinDialog
    // Asks the screen for the update check ("Check for Updates").
    signal updateCheckRequested()

    readonly property real gap: compact ? 12 : 18
    // Bumped when a per-account switch changes, so the value is read again.
    property int _parentalRevision: 0
    readonly property bool _parentalOn: panel._parentalRevision >= 0
                                        && Settings.parentalControlEnabled(panel.account.accountId)

    spacing: panel.gap

    Connections {
        target: Settings
        function onParentalControlEnabledChanged(accountId: string) { panel._parentalRevision += 1 }
    }

    function _showError(text: string) {
        MessageBars.show("", text, AppTheme.error)
    }

    function _flipParental(wanted: bool) {
        const id = panel.account.accountId
        if (!panel.account.loggedIn)
            return
        if (wanted)
            Settings.setParentalControlEnabled(id, true)
        else
            panel.pinDialog.verify(id, function() { Settings.setParentalControlEnabled(id, false) })
    }

    function _changePin() {
        if (!panel.account.loggedIn)
            return
        const id = panel.account.accountId
        const dialog = panel.pinDialog
        // The second dialog opens once the first has gone.
        dialog.verify(id, function() { Defer.after(dialog, 300, function() { dialog.setNew(id) }) })
    }

    function _flipAutoStart(wanted: bool) {
        const failure = AutoStart.setEnabled(wanted)
        if (failure.length > 0)
            panel._showError(failure)
    }

    function _openLink(address: string) {
        const failure = panel.model.openLink(address)
        if (failure.length > 0)
            panel._showError(failure)
    }

    component SubLabel: Label {
        Layout.fillWidth: true
        color: AppTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.titleMedium.pixelSize
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
    component Note: Label {
        Layout.fillWidth: true
        color: AppTheme.textSecondary
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.bodyMedium.pixelSize
        wrapMode: Text.Wrap
    }
    component Card: Rectangle {
        default property alias content: inner.data
        Layout.fillWidth: true
        implicitHeight: inner.implicitHeight + 2 * panel.gap
        radius: 14
        color: AppTheme.alpha(AppTheme.veil, 0.04)
        border.width: 1
        border.color: AppTheme.alpha(AppTheme.veil, 0.08)
        ColumnLayout {
            id: inner
            x: panel.gap
            y: panel.gap
            width: parent.width - 2 * panel.gap
            spacing: 12
        }
    }
    component WideButton: PrimaryButton {
        Layout.fillWidth: true
        focusScale: 1.05
    }
    component LinkRow: FocusableCard {
        id: link
        required property string text
        signal open()
        Layout.fillWidth: true
        implicitHeight: 52
        focusScale: 1.05
        onActivated: link.open()
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: AppTheme.alpha(AppTheme.veil, link.activeFocus ? 0.1 : 0.04)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                Label {
                    Layout.fillWidth: true
                    text: link.text
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.bodyLarge.pixelSize
                }
                Text {
                    text: "open_in_new"
                    color: AppTheme.textSecondary
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 20
                }
            }
        }
    }

    // ---- 0: Account ----
    SettingsHeader {
        visible: panel.section === 0
        Layout.fillWidth: true
        icon: "person"
        title: "Account"
        description: "Subscription & connection details"
    }
    Label {
        objectName: "noUserInfo"
        visible: panel.section === 0 && !panel.account.loggedIn
        Layout.fillWidth: true
        Layout.topMargin: 40
        horizontalAlignment: Text.AlignHCenter
        text: "No User Information"
        color: AppTheme.textSecondary
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.bodyLarge.pixelSize
    }
    Card {
        visible: panel.section === 0 && panel.account.loggedIn
        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            Rectangle {
                implicitWidth: 56
                implicitHeight: 56
                radius: 28
                color: AppTheme.alpha(AppTheme.primary, 0.18)
                Text {
                    anchors.centerIn: parent
                    text: "person"
                    color: AppTheme.focus
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 32
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                Label {
                    objectName: "accountName"
                    Layout.fillWidth: true
                    text: panel.account.username
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.titleLarge.pixelSize
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                StatusPill {
                    objectName: "statusPill"
                    text: panel.account.status
                    active: panel.account.statusActive
                }
            }
        }
        SettingsInfoRow {
            objectName: "expiryRow"
            Layout.fillWidth: true
            icon: "event"
            label: "Expiry Date"
            value: panel.account.expiration
        }
        SettingsInfoRow {
            objectName: "activeConnectionsRow"
            Layout.fillWidth: true
            icon: "link"
            label: "Active Connections"
            value: panel.account.activeConnections
        }
        SettingsInfoRow {
            objectName: "maxConnectionsRow"
            Layout.fillWidth: true
            icon: "devices"
            label: "Max Connections"
            value: panel.account.maxConnections
        }
    }

    // ---- 1: Parental Control ----
    SettingsHeader {
        visible: panel.section === 1
        Layout.fillWidth: true
        icon: "shield"
        title: "Parental Control"
        description: "Protect sensitive content with a PIN code"
    }
    SettingsSwitchRow {
        objectName: "parentalSwitch"
        visible: panel.section === 1 && panel.account.loggedIn
        Layout.fillWidth: true
        title: "Enable Parental Control"
        subtitle: "Locks restricted categories"
        checked: panel._parentalOn
        onToggled: function(wanted) { panel._flipParental(wanted) }
    }
    WideButton {
        objectName: "changePinButton"
        visible: panel.section === 1
        text: "Change PIN"
        icon: "pin"
        onActivated: panel._changePin()
    }

    // ---- 2: Player ----
    SettingsHeader {
        visible: panel.section === 2
        Layout.fillWidth: true
        icon: "play_circle"
        title: "Player"
        description: "Choose how streams are delivered"
    }
    Card {
        visible: panel.section === 2
        SubLabel { text: "Stream Format" }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            SettingsOption {
                objectName: "formatDefault"
                text: "Default (Auto)"
                selected: Settings.streamFormat === Settings.Default
                onActivated: Settings.streamFormat = Settings.Default
            }
            SettingsOption {
                objectName: "formatTs"
                text: "MPEG-TS (.ts)"
                selected: Settings.streamFormat === Settings.Ts
                onActivated: Settings.streamFormat = Settings.Ts
            }
            SettingsOption {
                objectName: "formatM3u8"
                text: "HLS (.m3u8)"
                selected: Settings.streamFormat === Settings.M3u8
                onActivated: Settings.streamFormat = Settings.M3u8
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                Layout.alignment: Qt.AlignTop
                text: "info"
                color: AppTheme.textSecondary
                font.family: AppTheme.iconFamily
                font.pixelSize: 18
            }
            Note { text: "Default works best for most servers. Use 'ts' for speed or 'm3u8' for stability." }
        }
    }
    SettingsSwitchRow {
        objectName: "autoStartSwitch"
        visible: panel.section === 2
        Layout.fillWidth: true
        title: "Auto-Start on Boot"
        subtitle: "Automatically launch the app when the TV box is turned on"
        checked: AutoStart.enabled
        onToggled: function(wanted) { panel._flipAutoStart(wanted) }
    }
    Card {
        visible: panel.section === 2
        SubLabel { text: "Video Player" }
        Note { text: "Choose how to play streams – use the built-in player or send to an external app like VLC or MX Player." }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            SettingsOption {
                objectName: "playerBuiltin"
                text: "Built-in"
                selected: ExternalPlayerService.playerMode === "builtin"
                onActivated: ExternalPlayerService.playerMode = "builtin"
            }
            SettingsOption {
                objectName: "playerExternal"
                text: "External App"
                selected: ExternalPlayerService.playerMode === "external"
                onActivated: ExternalPlayerService.playerMode = "external"
            }
            SettingsOption {
                objectName: "playerAsk"
                text: "Always Ask"
                selected: ExternalPlayerService.playerMode === "ask"
                onActivated: ExternalPlayerService.playerMode = "ask"
            }
        }
    }

    // ---- 3: Date & Time ----
    SettingsHeader {
        visible: panel.section === 3
        Layout.fillWidth: true
        icon: "schedule"
        title: "Date & Time"
        description: "Formats & timezone used across the app"
    }
    Card {
        visible: panel.section === 3
        SubLabel { text: "Time Format" }
        Note {
            objectName: "timePreview"
            text: panel.model.timePreview
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            SettingsOption {
                objectName: "time24"
                text: "24-hour (21:30)"
                selected: Settings.timeFormat === Settings.H24
                onActivated: DateTimeFormatService.changeTimeFormat(Settings.H24)
            }
            SettingsOption {
                objectName: "time12"
                text: "12-hour (09:30 PM)"
                selected: Settings.timeFormat === Settings.H12
                onActivated: DateTimeFormatService.changeTimeFormat(Settings.H12)
            }
        }
    }
    Card {
        visible: panel.section === 3
        SubLabel { text: "Timezone" }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 48
            radius: 10
            color: AppTheme.alpha(AppTheme.veil, 0.06)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 10
                Text {
                    text: "public"
                    color: AppTheme.focus
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 20
                }
                Label {
                    objectName: "activeTimezone"
                    Layout.fillWidth: true
                    text: panel.model.activeTimezone
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.bodyLarge.pixelSize
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
            }
        }
        Note {
            objectName: "deviceTimezone"
            visible: Settings.timezoneMode === Settings.Auto
            text: panel.model.deviceTimezone
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            SettingsOption {
                objectName: "zoneAuto"
                text: "Auto-detect"
                selected: Settings.timezoneMode === Settings.Auto
                onActivated: DateTimeFormatService.changeTimezoneMode(Settings.Auto)
            }
            SettingsOption {
                objectName: "zoneManual"
                text: "Manual"
                selected: Settings.timezoneMode === Settings.Manual
                onActivated: DateTimeFormatService.changeTimezoneMode(Settings.Manual)
            }
        }
        WideButton {
            objectName: "detectCountryButton"
            text: "Auto-detect by country"
            icon: "travel_explore"
            onActivated: {
                MessageBars.showWithIcon("travel_explore", "Detecting country, please wait...", 0, 4000)
                panel.model.detectByCountry()
            }
        }
        Note {
            visible: Settings.timezoneMode === Settings.Manual
            text: "Select Timezone"
        }
        ComboBox {
            id: zoneList
            objectName: "timezoneList"
            visible: Settings.timezoneMode === Settings.Manual
            Layout.fillWidth: true
            model: panel.model.timezoneLabels
            currentIndex: panel.model.selectedTimezone
            scale: activeFocus ? 1.02 : 1
            onActivated: function(index) { panel.model.chooseTimezone(index) }
        }
    }

    // ---- 4: Speed Test ----
    SettingsHeader {
        visible: panel.section === 4
        Layout.fillWidth: true
        icon: "speed"
        title: "Speed Test"
        description: "Check your internet connection"
    }
    Card {
        visible: panel.section === 4
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "speed"
            color: AppTheme.focus
            font.family: AppTheme.iconFamily
            font.pixelSize: panel.compact ? 64 : 88
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Internet Speed Test"
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.titleLarge.pixelSize
            font.weight: Font.Bold
        }
        Note {
            horizontalAlignment: Text.AlignHCenter
            text: "Check your internet connection speed to ensure smooth streaming."
        }
        WideButton {
            objectName: "startSpeedTestButton"
            text: "Start Test"
            icon: "play_arrow"
            onActivated: Router.pushScreen("screens/user/SpeedTestScreen.qml")
        }
    }

    // ---- 5: About ----
    SettingsHeader {
        visible: panel.section === 5
        Layout.fillWidth: true
        icon: "info"
        title: "About"
        description: "App version & details"
    }
    Card {
        visible: panel.section === 5
        SettingsInfoRow { Layout.fillWidth: true; icon: "apps"; label: "App Name"; value: "Tessel Player" }
        SettingsInfoRow {
            objectName: "versionRow"
            Layout.fillWidth: true
            icon: "tag"
            label: "Version"
            value: panel.model.appVersion
        }
        SettingsInfoRow { Layout.fillWidth: true; icon: "code"; label: "Developer"; value: "Dev Team" }
    }
    SettingsHeader {
        visible: panel.section === 5
        Layout.fillWidth: true
        icon: "gavel"
        title: "Legal & Support"
        description: "Terms, Privacy, and Contact"
    }
    LinkRow {
        objectName: "termsLink"
        visible: panel.section === 5
        text: "Terms of Service"
        onOpen: panel._openLink(panel.model.termsUrl)
    }
    LinkRow {
        objectName: "privacyLink"
        visible: panel.section === 5
        text: "Privacy Policy"
        onOpen: panel._openLink(panel.model.privacyUrl)
    }
    LinkRow {
        objectName: "contactLink"
        visible: panel.section === 5
        text: "Contact Us"
        onOpen: panel._openLink(panel.model.contactUrl)
    }
    WideButton {
        objectName: "checkUpdatesButton"
        visible: panel.section === 5
        text: "Check for Updates"
        icon: "system_update"
        onActivated: {
            MessageBars.show("", "Checking for updates...")
            panel.updateCheckRequested()
        }
    }
}
