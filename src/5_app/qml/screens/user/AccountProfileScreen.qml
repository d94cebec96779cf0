pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// Route "/account-profile", "My Profile": the logged-in account's subscription as the provider
// reported it at login, row by row with each row's fallback (AccountDetails), and "Switch User",
// which opens the profiles on top. Without an account the body is "Not logged in". It changes
// nothing.
AppScreen {
    id: screen
    objectName: "accountProfileScreen"

    AccountDetails {
        id: account
        authBloc: AppRoot.authBloc
    }

    // The guide state of the account shown now (the last profile switch may be newer).
    Component.onCompleted: GuideRefresher.reload()

    readonly property real windowWidth: screen.width
    readonly property real columnWidth: windowWidth < 360 ? 360 : windowWidth < 600 ? 480 : windowWidth < 900 ? 560
                                       : windowWidth < 1280 ? 640 : (ScreenSize.isTv ? 760 : 700)
    // Under 600 each label stands above its value.
    readonly property bool stacked: windowWidth < 600
    readonly property real labelWidth: windowWidth < 900 ? 180 : windowWidth < 1280 ? 220 : (ScreenSize.isTv ? 280 : 260)

    component InfoRow: GridLayout {
        id: infoRow
        required property string label
        default property alias value: valueHolder.data
        Layout.fillWidth: true
        columns: screen.stacked ? 1 : 2
        columnSpacing: 16
        rowSpacing: 4
        Label {
            Layout.preferredWidth: screen.stacked ? -1 : screen.labelWidth
            text: infoRow.label
            color: AppTheme.textSecondary
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyLarge.pixelSize
        }
        Item {
            id: valueHolder
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }
    }
    // A label and a text that may take several lines (a refresh's cause of failure).
    component StatusRow: GridLayout {
        id: statusRow
        required property string label
        required property string valueName
        property string text
        property bool failed: false
        Layout.fillWidth: true
        columns: screen.stacked ? 1 : 2
        columnSpacing: 16
        rowSpacing: 4
        Label {
            Layout.preferredWidth: screen.stacked ? -1 : screen.labelWidth
            Layout.alignment: Qt.AlignTop
            text: statusRow.label
            color: AppTheme.textSecondary
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyLarge.pixelSize
        }
        Label {
            objectName: statusRow.valueName
            Layout.fillWidth: true
            text: statusRow.text
            color: statusRow.failed ? AppTheme.error : AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyLarge.pixelSize
            wrapMode: Text.Wrap
        }
    }
    component Value: Label {
        width: parent ? parent.width : implicitWidth
        color: AppTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.bodyLarge.pixelSize
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    RowLayout {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 12
        BackButton {
            focusScale: 1.1
        }
        Label {
            Layout.fillWidth: true
            text: "My Profile"
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.headlineSmall.pixelSize
            font.weight: Font.Bold
        }
    }

    Label {
        objectName: "notLoggedIn"
        visible: !account.loggedIn
        anchors.centerIn: parent
        text: "Not logged in"
        color: AppTheme.textSecondary
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.bodyLarge.pixelSize
    }

    FormFlickable {
        id: flick
        visible: account.loggedIn
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 48

        ColumnLayout {
            id: column
            width: Math.min(screen.columnWidth, flick.width - 32)
            x: (flick.width - width) / 2
            y: 24
            spacing: 16

            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Subscription Info"
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.titleLarge.pixelSize
                font.weight: Font.Bold
            }

            InfoRow {
                label: "Username:"
                Value { objectName: "usernameValue"; text: account.profileUsername }
            }
            InfoRow {
                label: "DNS / Server:"
                Value { objectName: "serverValue"; text: account.server }
            }
            InfoRow {
                label: "Account Status:"
                Rectangle {
                    objectName: "activeBadge"
                    implicitWidth: badge.implicitWidth + 16
                    width: implicitWidth
                    height: badge.implicitHeight + 6
                    radius: 6
                    color: Qt.rgba(0.13, 0.77, 0.37, 1)
                    Label {
                        id: badge
                        anchors.centerIn: parent
                        text: "Active"
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.bodySmall.pixelSize
                        font.weight: Font.Bold
                    }
                }
            }
            InfoRow {
                label: "Expiry Date:"
                Value { objectName: "expiryValue"; text: account.expiryDate }
            }
            InfoRow {
                label: "Remaining Days:"
                Value { objectName: "remainingValue"; text: account.remainingDays }
            }
            InfoRow {
                label: "Is Trial:"
                Value { objectName: "trialValue"; text: account.trial }
            }
            InfoRow {
                label: "Active Connections:"
                Value { objectName: "activeConnectionsValue"; text: account.activeConnections }
            }
            InfoRow {
                label: "Created At:"
                Value { objectName: "createdValue"; text: account.createdAt }
            }
            InfoRow {
                label: "Max Connections:"
                Value { objectName: "maxConnectionsValue"; text: account.maxConnections; font.weight: Font.Bold }
            }

            // The stored catalogue data: when the playlist and the guide were last stored, why
            // a refresh failed, the download bounds, and a refresh of each by hand.
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 16
                horizontalAlignment: Text.AlignHCenter
                text: "Catalogue Data"
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.titleLarge.pixelSize
                font.weight: Font.Bold
            }
            StatusRow {
                objectName: "playlistStatusRow"
                visible: PlaylistCatalogue.active
                label: "Playlist:"
                valueName: "playlistStatusValue"
                text: PlaylistCatalogue.statusText.length > 0 ? PlaylistCatalogue.statusText : "Not updated yet"
                failed: PlaylistCatalogue.failed
            }
            StatusRow {
                label: "Guide:"
                valueName: "guideStatusValue"
                text: GuideRefresher.busy ? GuideRefresher.progressText
                    : GuideRefresher.lastUpdated.getTime() > 0
                      ? "Guide updated " + DateTimeFormatService.formatDate(GuideRefresher.lastUpdated) + " "
                        + DateTimeFormatService.formatTime(GuideRefresher.lastUpdated)
                        + " (" + GuideRefresher.channels + " channels)"
                      : "Not updated yet"
            }
            Label {
                objectName: "guideErrorText"
                Layout.fillWidth: true
                visible: text.length > 0
                text: GuideRefresher.busy ? "" : GuideRefresher.message
                color: AppTheme.error
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.bodyMedium.pixelSize
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "downloadLimitsText"
                Layout.fillWidth: true
                text: (PlaylistCatalogue.active ? PlaylistCatalogue.limitsText + " " : "") + GuideRefresher.limitsText
                color: AppTheme.textSecondary
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.bodySmall.pixelSize
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                DialogButton {
                    objectName: "refreshPlaylistButton"
                    visible: PlaylistCatalogue.active
                    text: PlaylistCatalogue.refreshing ? "Updating…" : "Refresh Playlist"
                    outlined: true
                    onActivated: PlaylistCatalogue.refresh()
                }
                DialogButton {
                    objectName: "refreshGuideButton"
                    text: GuideRefresher.busy ? "Updating…" : "Refresh Guide"
                    outlined: true
                    onActivated: GuideRefresher.refresh()
                }
            }

            PrimaryButton {
                objectName: "switchUserButton"
                Layout.topMargin: 16
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: screen.stacked
                Layout.preferredWidth: screen.stacked ? -1 : Math.max(280, Math.min(320, implicitWidth))
                text: "Switch User"
                icon: "switch_account"
                onActivated: Router.pushNamed("/profiles")
            }
        }
    }
}
