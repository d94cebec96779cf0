pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// An image from the network (a logo, a poster): loaded asynchronously through the engine's
// disk cache and decoded at the size it is drawn, never at the file's full size. While it
// loads a small spinner turns; when there is no address, or the address fails or answers
// something that is not an image, the `fallbackIcon` (a Material Icons name) stands in.
//   source      the address; empty for none
//   fillMode    as Image's
//   status      as Image's (Image.Null without an address)
Item {
    id: root
    objectName: "netImage"

    property string source
    property int fillMode: Image.PreserveAspectFit
    property string fallbackIcon: "tv"
    // Off where many images change at once (search results): the box stays empty while loading.
    property bool busyIndicator: true
    readonly property int status: image.status

    Image {
        id: image
        objectName: "netImageImage"
        anchors.fill: parent
        // No address until the item has its size: a zero source size would decode the whole file.
        source: root.source.length > 0 && root.width > 0 && root.height > 0 ? root.source : ""
        sourceSize.width: Math.ceil(root.width * ScreenSize.pixelRatio)
        sourceSize.height: Math.ceil(root.height * ScreenSize.pixelRatio)
        fillMode: root.fillMode
        asynchronous: true
        cache: true
        smooth: true
        visible: status === Image.Ready
    }

    // Only while loading, so a long list of loaded rows runs no spinner timers. Loaded by file:
    // Qt 6.4's Loader refuses a component declared inline in a file with bound components.
    Loader {
        id: spinnerLoader
        anchors.centerIn: parent
        active: root.busyIndicator && image.status === Image.Loading
        source: "Spinner.qml"
        onLoaded: {
            const spinner = spinnerLoader.item as Spinner
            spinner.size = Math.max(8, Math.min(root.width, root.height) * 0.45)
            spinner.color = AppTheme.textSecondary
        }
    }

    Text {
        objectName: "netImageFallback"
        anchors.centerIn: parent
        visible: root.source.length === 0 || image.status === Image.Error
        text: root.fallbackIcon
        color: AppTheme.textTertiary
        font.family: AppTheme.iconFamily
        font.pixelSize: Math.max(8, Math.min(root.width, root.height) * 0.6)
    }
}
