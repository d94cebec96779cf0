pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel.Core
import Tessel

// The guide screen's "Guide sources" button and its dialog: when the account's full guide was
// last stored, why the last refresh failed, the guide address the user added for the account,
// and a manual refresh. The refresher decides everything; this lays it out.
FocusableCard {
    id: button
    objectName: "guideSourcesButton"
    implicitWidth: 48
    implicitHeight: 48
    onActivated: sources.open()

    ToolTip.visible: button.activeFocus || hover.hovered
    ToolTip.text: "Guide sources"
    ToolTip.delay: 300

    HoverHandler { id: hover }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.activeFocus ? AppTheme.alpha(AppTheme.focus, 0.25) : AppTheme.alpha(AppTheme.veil, 0.06)
        Text {
            anchors.centerIn: parent
            text: GuideRefresher.busy ? "sync" : "event_note"
            color: button.activeFocus ? AppTheme.focus : AppTheme.text
            font.family: AppTheme.iconFamily
            font.pixelSize: 24
        }
    }

    Popup {
        id: sources
        objectName: "guideSourcesDialog"

        property Item _opener

        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(parent ? parent.width - 48 : 560, 560)
        modal: true
        focus: true
        padding: 24
        closePolicy: Popup.CloseOnEscape

        onAboutToShow: {
            sources._opener = sources.parent ? sources.parent.Window.activeFocusItem : null
            GuideRefresher.reload()
            addressField.text = GuideRefresher.guideAddress
            addressField.forceActiveFocus()
        }
        onClosed: {
            const opener = sources._opener
            sources._opener = null
            if (opener && opener.visible)
                opener.forceActiveFocus()
        }

        Overlay.modal: Rectangle { color: AppTheme.alpha(AppTheme.scrim, 0.6) }
        background: DecorCard {}

        FocusScope {
            id: content
            readonly property bool focusRoot: true
            implicitHeight: column.implicitHeight
            focus: true

            Keys.onPressed: function(event) {
                if (DirectionalFocus.move(content.Window.activeFocusItem, event.key))
                    event.accepted = true
            }

            ColumnLayout {
                id: column
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Label {
                    Layout.fillWidth: true
                    text: "Guide sources"
                    color: AppTheme.text
                    font: AppTheme.headlineLarge
                }
                Label {
                    objectName: "guideLastUpdated"
                    Layout.fillWidth: true
                    color: AppTheme.textSecondary
                    font: AppTheme.bodyLarge
                    wrapMode: Text.Wrap
                    text: GuideRefresher.busy ? GuideRefresher.progressText
                        : GuideRefresher.lastUpdated.getTime() > 0
                          ? "Last updated: " + DateTimeFormatService.formatDate(GuideRefresher.lastUpdated) + " "
                            + DateTimeFormatService.formatTime(GuideRefresher.lastUpdated)
                            + " (" + GuideRefresher.channels + " channels)"
                          : "Not updated yet"
                }
                Label {
                    objectName: "guideMessage"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: GuideRefresher.busy ? "" : GuideRefresher.message
                    color: AppTheme.error
                    font: AppTheme.bodyMedium
                    wrapMode: Text.Wrap
                }
                TvTextField {
                    id: addressField
                    objectName: "guideAddressField"
                    Layout.fillWidth: true
                    label: "Guide address (XMLTV, optional)"
                    arrowsLeaveField: true
                    hint: "http://example.com/guide.xml.gz"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    onSubmitted: function(text) { GuideRefresher.setGuideAddress(text) }
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    Layout.topMargin: 8
                    spacing: 12
                    DialogButton {
                        objectName: "guideSaveButton"
                        text: "Save"
                        outlined: true
                        onActivated: GuideRefresher.setGuideAddress(addressField.text)
                    }
                    DialogButton {
                        objectName: "guideRefreshButton"
                        text: GuideRefresher.busy ? "Refreshing…" : "Refresh now"
                        onActivated: GuideRefresher.refresh()
                    }
                    DialogButton {
                        objectName: "guideCloseButton"
                        text: "Close"
                        outlined: true
                        onActivated: sources.close()
                    }
                }
            }
        }
    }
}
