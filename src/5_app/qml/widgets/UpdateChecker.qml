pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// The update check of one screen: place it inside the screen and call
// `check(showNoUpdateMessage)`. A newer version opens the update dialog; "Update Now" opens the
// download dialog. With `showNoUpdateMessage` the user also hears "up to date" and failures
// in a message bar. Its dialogs and bars belong to this item: once the screen is gone, nothing
// more is shown.
Item {
    id: checker
    objectName: "updateChecker"

    function check(showNoUpdateMessage: bool) {
        service.checkForUpdates(showNoUpdateMessage)
    }

    UpdateService {
        id: service
        objectName: "updateService"
        onUpdateAvailable: function(version, releaseNotes, downloadUrl, mandatory, sha256) {
            updateDialog.version = version
            updateDialog.releaseNotes = releaseNotes
            updateDialog.mandatory = mandatory
            downloadDialog.downloadUrl = downloadUrl
            downloadDialog.sha256 = sha256
            downloadDialog.targetPath = service.targetPath(version, downloadUrl)
            updateDialog.open()
        }
        onMessageRequested: function(text) {
            MessageBars.show("", text)
        }
    }

    UpdateDialog {
        id: updateDialog
        onUpdateNow: downloadDialog.open()
    }

    DownloadProgressDialog {
        id: downloadDialog
    }
}
