pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel.Core

// "Updating App": downloads the package to `targetPath` when it opens, shows the status and a
// progress bar, and hands the verified package to the system installer (UpdateDownload). It
// closes itself once the system has taken the package; after a failure it offers "Close".
// Tapping outside does not close it; Escape or Back does, and closing by any means cancels a
// download that still runs.
Popup {
    id: dialog
    objectName: "downloadProgressDialog"

    property string downloadUrl
    property string targetPath
    property string sha256

    property Item _opener

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: dialog._opener = dialog.parent ? dialog.parent.Window.activeFocusItem : null
    onOpened: download.start(dialog.downloadUrl, dialog.targetPath, dialog.sha256)
    onClosed: {
        download.cancel()
        const opener = dialog._opener
        dialog._opener = null
        if (opener && opener.visible)
            opener.forceActiveFocus()
    }

    UpdateDownload {
        id: download
        objectName: "updateDownload"
        onInstalled: dialog.close()
        // The Close button appears with the failure: it takes the focus from the dialog.
        onFailedChanged: if (failed) closeButton.forceActiveFocus()
    }

    Overlay.modal: Rectangle { color: AppTheme.alpha(AppTheme.scrim, 0.6) }

    background: DecorCard {}

    FocusScope {
        readonly property bool focusRoot: true
        width: dialog.availableWidth
        implicitHeight: column.implicitHeight
        focus: true

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 16

            Label {
                Layout.fillWidth: true
                text: "Updating App"
                color: AppTheme.text
                font: AppTheme.headlineLarge
            }
            Label {
                objectName: "downloadStatus"
                Layout.fillWidth: true
                text: download.status
                color: download.failed ? AppTheme.error : AppTheme.textSecondary
                font: AppTheme.bodyLarge
                wrapMode: Text.Wrap
            }
            ProgressBar {
                id: bar
                objectName: "downloadProgress"
                Layout.fillWidth: true
                from: 0
                to: 1
                value: download.progress
                background: Rectangle {
                    implicitHeight: 8
                    radius: 4
                    color: AppTheme.alpha(AppTheme.veil, 0.12)
                }
                contentItem: Item {
                    implicitHeight: 8
                    Rectangle {
                        width: bar.visualPosition * parent.width
                        height: parent.height
                        radius: 4
                        color: AppTheme.primary
                    }
                }
            }
            DialogButton {
                id: closeButton
                objectName: "downloadCloseButton"
                Layout.alignment: Qt.AlignRight
                visible: download.failed
                text: "Close"
                onActivated: dialog.close()
            }
        }
    }
}
