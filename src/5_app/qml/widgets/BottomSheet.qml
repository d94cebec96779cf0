pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// A modal sheet that slides up from the bottom of the window, holding any content (its default
// property). open() shows it; finish(result) emits finished(result) and closes it; Escape or
// Back closes it without a result. Like AppDialog, it is its own focus root for the arrows.
Popup {
    id: sheet

    default property alias content: body.data
    signal finished(var result)

    function finish(result) {
        sheet.finished(result)
        sheet.close()
    }

    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    width: parent ? Math.min(parent.width, 720) : 720
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle { color: AppTheme.alpha(AppTheme.scrim, 0.6) }

    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 200; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "y"; to: sheet.parent ? sheet.parent.height : 0; duration: 160 } }

    background: Rectangle {
        color: AppTheme.surface
        radius: 20
        // Square the bottom corners.
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 20; color: parent.color }
    }

    FocusScope {
        id: body
        readonly property bool focusRoot: true
        implicitHeight: childrenRect.height
        focus: true

        Keys.onPressed: function(event) {
            if (DirectionalFocus.move(body.Window.activeFocusItem, event.key))
                event.accepted = true
        }
    }
}
