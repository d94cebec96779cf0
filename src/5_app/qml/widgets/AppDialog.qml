pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel.Core

// A modal dialog: a title, a text and a row of actions (any focusable items, usually
// DialogButton). Open it with open(); an action calls finish(result), which emits
// finished(result) and closes it. Escape or Back closes it with no result (finished is not
// emitted). The dialog is its own focus root: the arrows move only between its actions. When
// it closes, the focus goes back to what had it when it opened (if that is still there).
//   AppDialog { id: confirm; title: "Delete Profile"; text: "Sure?"
//               DialogButton { text: "Cancel"; onActivated: confirm.finish(false) } }
Popup {
    id: dialog

    property string title
    property string text
    default property alias actions: actionRow.data

    signal finished(var result)

    // What had the focus when the dialog opened.
    property Item _opener

    function finish(result) {
        dialog.finished(result)
        dialog.close()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 480, 480)
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: dialog._opener = dialog.parent ? dialog.parent.Window.activeFocusItem : null
    onClosed: {
        const opener = dialog._opener
        dialog._opener = null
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
            spacing: 16

            Label {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                text: dialog.title
                color: AppTheme.text
                font: AppTheme.headlineLarge
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "dialogText"
                Layout.fillWidth: true
                text: dialog.text
                color: AppTheme.textSecondary
                font: AppTheme.bodyLarge
                wrapMode: Text.Wrap
            }
            RowLayout {
                id: actionRow
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 8
                spacing: 12
            }
        }
    }
}
