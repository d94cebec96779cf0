pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// What stands in the login button's place while a login runs: the progress indicator and a
// CANCEL button that takes the focus, so a remote user can give up a provider that does not
// answer. Leaving the screen gives the login up too (the screens call AuthBloc.cancelLogin).
FocusScope {
    id: progress

    property color color: AppTheme.primary
    // The CANCEL button's tone.
    property int tone: AppTheme.PrimaryTone
    // Where the focus goes back when the login ends while the progress held it.
    property Item returnFocusTo
    signal cancelled()

    property bool _holdsFocus: false
    onActiveFocusChanged: if (visible) _holdsFocus = activeFocus
    onVisibleChanged: {
        if (visible) {
            cancelButton.forceActiveFocus()
        } else if (_holdsFocus) {
            _holdsFocus = false
            // The button it stands in for turns visible in the same change: focus it after.
            Defer.after(progress, 0, function() { if (progress.returnFocusTo) progress.returnFocusTo.forceActiveFocus() })
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 24 * AppTheme.layoutScale

        Spinner {
            anchors.verticalCenter: parent.verticalCenter
            color: progress.color
        }
        PrimaryButton {
            id: cancelButton
            objectName: "cancelLoginButton"
            anchors.verticalCenter: parent.verticalCenter
            text: "CANCEL"
            outlined: true
            tone: progress.tone
            onActivated: progress.cancelled()
        }
    }
}
