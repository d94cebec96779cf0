import QtQuick

// The application logo, square; set `size` (layouts read it as the implicit size).
Item {
    property real size: 100
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Image {
        anchors.fill: parent
        source: "qrc:/Tessel/assets/images/logo.png"
        sourceSize.width: 512
        sourceSize.height: 512
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
