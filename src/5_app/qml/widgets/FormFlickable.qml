pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A vertically scrolling area for forms and first-run cards that keeps the focused control in
// view (a remote cannot scroll by itself) and centres short content.
Flickable {
    id: flick

    // Content that is shorter than the view sits in its middle.
    readonly property real centringOffset: Math.max(0, (height - contentHeight) / 2)

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: flick.contentHeight > flick.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

    function reveal(item) {
        if (!item || contentHeight <= height)
            return
        const r = item.mapToItem(flick.contentItem, 0, 0, item.width, item.height)
        const margin = 24
        if (r.y - margin < contentY)
            contentY = Math.max(0, r.y - margin)
        else if (r.y + r.height + margin > contentY + height)
            contentY = Math.min(contentHeight - height, r.y + r.height + margin - height)
    }

    Connections {
        target: flick.Window.window
        function onActiveFocusItemChanged() {
            const item = flick.Window.activeFocusItem
            for (let p = item; p; p = p.parent) {
                if (p === flick.contentItem) {
                    flick.reveal(item)
                    return
                }
            }
        }
    }
    onHeightChanged: reveal(Window.activeFocusItem)
}
