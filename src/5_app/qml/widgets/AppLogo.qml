import QtQuick
import QtQuick.Window
import Tessel.Core

// The application logo, square; set `size` (layouts read it as the implicit size).
Item {
    property real size: 100
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Image {
        anchors.fill: parent
        source: AppTheme.logo
        // Decoded at the size it is drawn: mipmapping costs the software renderer ~100 ms on
        // the splash's first frame.
        sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
