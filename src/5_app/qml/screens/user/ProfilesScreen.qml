pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// Route "/profiles": every saved account as a card, the current one marked "ACTIVE". Pressing
// a card switches to it (then "/home" with nothing behind); the bin asks before deleting;
// "ADD USER" opens the introduction (or goes back to it when it is below). Right from a card
// reaches its bin, Right from the bin the next card; the other moves are the default
// directional ones. Everything shown comes from AuthBloc's latest state.
AppScreen {
    id: screen
    objectName: "profilesScreen"

    readonly property AuthBloc auth: AppRoot.authBloc

    readonly property int columns: Helpers.profileGridColumns(ScreenSize.width)
    readonly property real sidePadding: (ScreenSize.isTv || ScreenSize.width >= 650 ? 40 : 16) * AppTheme.layoutScale
    // The row of the profile the dialog asks about; -1 for none.
    property int pendingDelete: -1

    Component.onCompleted: screen.auth.loadProfiles()

    Connections {
        target: screen.auth
        enabled: screen.shown
        function onStateEmitted() {
            const status = screen.auth.status
            if (status === AuthBloc.AuthSuccess)
                Router.clearAndPushNamed("/home")
            else if (status === AuthBloc.AuthFailed)
                MessageBars.show("", screen.auth.message)
        }
    }

    // Title bar.
    RowLayout {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: screen.sidePadding
        anchors.topMargin: 12
        spacing: 12

        BackButton {
            id: backButton
        }
        Label {
            Layout.fillWidth: true
            text: "LIST USERS"
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.headlineMedium.pixelSize
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        PrimaryButton {
            id: addButton
            objectName: "addUserButton"
            text: "ADD USER"
            icon: "add"
            onActivated: Router.showNamed("/intro")
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8

        Spinner {
            anchors.centerIn: parent
            visible: screen.auth.status === AuthBloc.AuthLoading
            color: AppTheme.primary
        }

        Label {
            objectName: "emptyText"
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            visible: screen.auth.status !== AuthBloc.AuthLoading && screen.auth.profiles.count === 0
            text: "No profiles found. Please add a user."
            color: AppTheme.textSecondary
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyLarge.pixelSize
            wrapMode: Text.Wrap
        }

        FormFlickable {
            id: flick
            anchors.fill: parent
            visible: screen.auth.profiles.count > 0
            contentWidth: width
            contentHeight: grid.height + 40

            Grid {
                id: grid
                objectName: "profileGrid"
                x: screen.sidePadding
                y: 20
                width: flick.width - 2 * screen.sidePadding
                columns: screen.columns
                spacing: 16
                readonly property real cellWidth: (width - (columns - 1) * spacing) / columns

                Repeater {
                    model: screen.auth.profiles

                    FocusableCard {
                        id: card
                        required property int index
                        required property string name
                        required property string subtitle
                        required property bool active

                        objectName: "profileCard" + index
                        width: grid.cellWidth
                        height: 100
                        focusScale: 1.03
                        focus: index === 0
                        onActivated: screen.auth.switchProfile(card.index)
                        // The bin lies inside the card, so the directional move cannot find it;
                        // keys the bin leaves unhandled come here too and go on to the shell.
                        Keys.onRightPressed: function(event) {
                            event.accepted = card.activeFocus
                            if (card.activeFocus)
                                deleteButton.forceActiveFocus()
                        }

                        Rectangle {
                            anchors.fill: parent
                            radius: 14
                            color: AppTheme.surface
                            border.width: card.active ? 2 : 1
                            border.color: card.active ? AppTheme.primary : AppTheme.alpha(AppTheme.veil, 0.08)

                            // The active profile's soft glow.
                            Rectangle {
                                visible: card.active
                                anchors.fill: parent
                                anchors.margins: -5
                                z: -1
                                radius: 19
                                color: "transparent"
                                border.width: 5
                                border.color: AppTheme.alpha(AppTheme.primary, 0.25)
                            }

                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 16
                                anchors.rightMargin: 12
                                spacing: 14

                                Rectangle {
                                    width: 56
                                    height: 56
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
                                    spacing: 3

                                    Rectangle {
                                        objectName: "activeBadge"
                                        visible: card.active
                                        implicitWidth: badgeText.implicitWidth + 12
                                        implicitHeight: badgeText.implicitHeight + 4
                                        radius: 4
                                        color: AppTheme.primary
                                        Label {
                                            id: badgeText
                                            anchors.centerIn: parent
                                            text: "ACTIVE"
                                            color: "white"
                                            font.family: AppTheme.fontFamily
                                            font.pixelSize: AppTheme.bodySmall.pixelSize
                                            font.weight: Font.Bold
                                        }
                                    }
                                    Label {
                                        objectName: "profileName"
                                        Layout.fillWidth: true
                                        text: card.name
                                        color: AppTheme.text
                                        font.family: AppTheme.fontFamily
                                        font.pixelSize: AppTheme.titleMedium.pixelSize
                                        font.weight: Font.DemiBold
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    Label {
                                        objectName: "profileSubtitle"
                                        Layout.fillWidth: true
                                        text: card.subtitle
                                        color: AppTheme.textSecondary
                                        font.family: AppTheme.fontFamily
                                        font.pixelSize: AppTheme.bodyMedium.pixelSize
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                FocusableCard {
                                    id: deleteButton
                                    objectName: "deleteButton"
                                    implicitWidth: 42
                                    implicitHeight: 42
                                    focusScale: 1.08
                                    onActivated: {
                                        screen.pendingDelete = card.index
                                        confirm.open()
                                    }
                                    Keys.onLeftPressed: card.forceActiveFocus()

                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 21
                                        color: AppTheme.alpha(AppTheme.error, deleteButton.activeFocus ? 0.3 : 0.12)
                                        Text {
                                            anchors.centerIn: parent
                                            text: "delete"
                                            color: AppTheme.error
                                            font.family: AppTheme.iconFamily
                                            font.pixelSize: 22 * AppTheme.layoutScale
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    AppDialog {
        id: confirm
        objectName: "deleteDialog"
        title: "Delete Profile"
        text: "Are you sure you want to delete this profile?"

        DialogButton {
            objectName: "cancelButton"
            text: "Cancel"
            tone: AppTheme.NeutralTone
            outlined: true
            focus: true
            onActivated: confirm.finish(false)
        }
        DialogButton {
            objectName: "confirmDeleteButton"
            text: "Delete"
            tone: AppTheme.DangerTone
            onActivated: {
                if (screen.pendingDelete >= 0)
                    screen.auth.deleteProfile(screen.pendingDelete)
                confirm.finish(true)
            }
        }
        onClosed: screen.pendingDelete = -1
    }
}
