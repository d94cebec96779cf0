pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// Route "/settings": six sections (Account, Parental Control, Player, Date & Time, Speed Test,
// About) and Logout. A TV or a window wider than high gets the sidebar with the selected
// section's panel beside it; otherwise the sections are a list of cards and each opens as a
// page of its own, whose back arrow (and Back) returns to the list. Every control calls the
// owner of its setting; the panels are SettingsPanel. Nothing takes the focus on opening: the
// first arrow focuses the first entry.
AppScreen {
    id: screen
    objectName: "settingsScreen"

    property int selectedSection: 0
    // Compact layout: a section's page is open instead of the list.
    property bool detailOpen: false
    readonly property bool twoPane: settingsModel.twoPane(screen.width, screen.height, ScreenSize.isTv)

    // The button has already shown its message bar; this check reports every outcome.
    function checkForUpdates() {
        updateChecker.check(true)
    }

    UpdateChecker {
        id: updateChecker
    }

    function _logout() {
        AppRoot.authBloc.logout()
        Router.clearAndPushNamed("/")
    }

    function _openSection(index: int) {
        screen.selectedSection = index
        screen.detailOpen = true
    }

    // Back on the list, the remote continues from the section it left (its card takes the focus).
    signal sectionClosed(int index)

    function _closeSection() {
        screen.detailOpen = false
        screen.sectionClosed(screen.selectedSection)
    }

    Keys.onEscapePressed: function(event) {
        // Back on a section's page returns to the list; otherwise the shell leaves the screen.
        if (!screen.twoPane && screen.detailOpen) {
            event.accepted = true
            screen._closeSection()
        } else {
            event.accepted = false
        }
    }

    SettingsScreenModel {
        id: settingsModel
        objectName: "settingsModel"
    }
    AccountDetails {
        id: account
        authBloc: AppRoot.authBloc
    }
    ParentalControlWidget {
        id: pinDialog
        objectName: "pinDialogHost"
    }
    Connections {
        target: settingsModel
        function onCountryDetected(message: string) {
            if (screen.shown)
                MessageBars.show("", message)
        }
    }

    ListModel {
        id: sections
        ListElement { name: "Account"; caption: "Subscription & connection info"; glyph: "person" }
        ListElement { name: "Parental Control"; caption: "PIN protection for sensitive content"; glyph: "shield" }
        ListElement { name: "Player"; caption: "Stream format & playback"; glyph: "play_circle" }
        ListElement { name: "Date & Time"; caption: "Clock, timezone & formats"; glyph: "schedule" }
        ListElement { name: "Speed Test"; caption: "Test your connection speed"; glyph: "speed" }
        ListElement { name: "About"; caption: "App version & info"; glyph: "info" }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: AppTheme.alpha(AppTheme.veil, 0.1)
    }

    // A section entry of the sidebar or the compact list, and the Logout entry (`danger`).
    component Entry: FocusableCard {
        id: entry
        property string title
        property string subtitle
        property string icon
        property bool selected: false
        property bool danger: false
        property bool chevron: false
        property bool showSubtitle: true

        focusScale: 1.02
        Layout.fillWidth: true
        implicitHeight: Math.max(56, texts.implicitHeight + 20)

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: entry.danger ? AppTheme.alpha(AppTheme.error, entry.activeFocus ? 0.2 : 0.1)
                                : entry.selected ? AppTheme.alpha(AppTheme.primary, 0.2)
                                : AppTheme.alpha(AppTheme.veil, entry.activeFocus ? 0.08 : 0.03)
            Rectangle {
                objectName: "accentBar"
                visible: entry.selected
                width: 4
                height: parent.height - 16
                anchors.verticalCenter: parent.verticalCenter
                radius: 2
                color: AppTheme.primary
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 12
                spacing: 12
                Text {
                    text: entry.icon
                    color: entry.danger ? AppTheme.error : entry.selected ? AppTheme.focus : AppTheme.textSecondary
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 22
                }
                ColumnLayout {
                    id: texts
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: entry.title
                        color: entry.danger ? AppTheme.error : AppTheme.text
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.bodyLarge.pixelSize
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "entrySubtitle"
                        visible: entry.showSubtitle && entry.subtitle.length > 0
                        Layout.fillWidth: true
                        text: entry.subtitle
                        color: AppTheme.textSecondary
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.bodySmall.pixelSize
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Text {
                    visible: entry.chevron
                    text: "chevron_right"
                    color: AppTheme.textSecondary
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 22
                }
            }
        }
    }

    component TitleIcon: Text {
        color: AppTheme.focus
        font.family: AppTheme.iconFamily
        font.pixelSize: 26
    }
    component TitleText: Label {
        Layout.fillWidth: true
        color: AppTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.headlineSmall.pixelSize
        font.weight: Font.Bold
        elide: Text.ElideRight
    }

    // ---- Sidebar and panel ----
    Item {
        objectName: "twoPaneLayout"
        anchors.fill: parent
        visible: screen.twoPane
        enabled: screen.twoPane
        Item {
            anchors.fill: parent
            Rectangle {
                id: sidebar
                objectName: "sidebar"
                width: settingsModel.sidebarWidth(screen.width, screen.height)
                height: parent.height
                color: AppTheme.alpha(AppTheme.surface, 0.7)

                FormFlickable {
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: sideColumn.implicitHeight + 32

                    ColumnLayout {
                        id: sideColumn
                        x: 16
                        y: 16
                        width: sidebar.width - 32
                        spacing: 8

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            BackButton {}
                            TitleIcon { text: "settings" }
                            TitleText { text: "Settings" }
                        }
                        Divider {}
                        Repeater {
                            model: sections
                            Entry {
                                required property int index
                                required property string name
                                required property string caption
                                required property string glyph
                                title: name
                                subtitle: caption
                                icon: glyph
                                objectName: "sideEntry" + index
                                Layout.fillWidth: true
                                selected: screen.selectedSection === index
                                showSubtitle: settingsModel.sidebarSubtitles(screen.width, screen.height)
                                onActivated: screen.selectedSection = index
                            }
                        }
                        Divider {}
                        Entry {
                            objectName: "logoutEntry"
                            title: "Logout"
                            icon: "logout"
                            danger: true
                            onActivated: screen._logout()
                        }
                    }
                }
            }

            FormFlickable {
                id: paneFlick
                objectName: "panelArea"
                x: sidebar.width
                width: parent.width - sidebar.width
                height: parent.height
                contentWidth: width
                contentHeight: widePanel.implicitHeight + 64

                SettingsPanel {
                    id: widePanel
                    objectName: "settingsPanel"
                    width: Math.min(900, paneFlick.width - 64)
                    x: (paneFlick.width - width) / 2
                    y: 32
                    section: screen.selectedSection
                    compact: false
                    model: settingsModel
                    account: account
                    pinDialog: pinDialog
                    onUpdateCheckRequested: screen.checkForUpdates()
                }
            }
        }
    }

    // ---- Section list and section pages ----
    Item {
        objectName: "compactLayout"
        anchors.fill: parent
        visible: !screen.twoPane
        enabled: !screen.twoPane
        Item {
            anchors.fill: parent
            RowLayout {
                id: topBar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                spacing: 10

                FocusableCard {
                    id: compactBack
                    objectName: "compactBackButton"
                    implicitWidth: 48
                    implicitHeight: 48
                    onActivated: {
                        if (screen.detailOpen)
                            screen._closeSection()
                        else
                            Router.back()
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: compactBack.activeFocus ? AppTheme.alpha(AppTheme.focus, 0.25) : "transparent"
                        Text {
                            anchors.centerIn: parent
                            text: "arrow_back"
                            color: compactBack.activeFocus ? AppTheme.focus : AppTheme.text
                            font.family: AppTheme.iconFamily
                            font.pixelSize: 26
                        }
                    }
                }
                TitleText {
                    objectName: "compactTitle"
                    text: screen.detailOpen ? sections.get(screen.selectedSection).name : "Settings"
                }
            }

            FormFlickable {
                id: listFlick
                objectName: "sectionList"
                visible: !screen.detailOpen
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: topBar.bottom
                anchors.bottom: parent.bottom
                anchors.topMargin: 8
                contentWidth: width
                contentHeight: listColumn.implicitHeight + 32

                ColumnLayout {
                    id: listColumn
                    x: 16
                    width: listFlick.width - 32
                    spacing: 10
                    Repeater {
                        model: sections
                        Entry {
                            id: card
                            required property int index
                            required property string name
                            required property string caption
                            required property string glyph
                            title: name
                            subtitle: caption
                            icon: glyph
                            objectName: "sectionCard" + index
                            chevron: true
                            onActivated: screen._openSection(index)
                            Connections {
                                target: screen
                                function onSectionClosed(index: int) {
                                    if (index === card.index)
                                        card.forceActiveFocus()
                                }
                            }
                        }
                    }
                    Entry {
                        objectName: "logoutCard"
                        title: "Logout"
                        icon: "logout"
                        danger: true
                        onActivated: screen._logout()
                    }
                }
            }

            FormFlickable {
                id: pageFlick
                objectName: "sectionPage"
                visible: screen.detailOpen
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: topBar.bottom
                anchors.bottom: parent.bottom
                anchors.topMargin: 8
                contentWidth: width
                contentHeight: compactPanel.implicitHeight + 32

                SettingsPanel {
                    id: compactPanel
                    objectName: "compactPanel"
                    x: 16
                    width: pageFlick.width - 32
                    section: screen.selectedSection
                    compact: true
                    model: settingsModel
                    account: account
                    pinDialog: pinDialog
                    onUpdateCheckRequested: screen.checkForUpdates()
                }
            }
        }
    }
}
