import QtQuick

// The application logo, square; set `size`.
Image {
    property real size: 100
    width: size
    height: size
    source: "qrc:/Tessel/assets/images/logo.png"
    sourceSize.width: 512
    sourceSize.height: 512
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
}
