pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// A small label (a series' year, rating or genre): the text in 12-pixel bold on a box of
// `background` with corners of 4, padded 8 by 3; `outlined` adds a thin light border.
Rectangle {
    id: badge

    property string text
    property color background: AppTheme.surface
    property color textColor: AppTheme.text
    property bool outlined: false

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: 4
    color: badge.background
    border.width: badge.outlined ? 1 : 0
    border.color: AppTheme.alpha(AppTheme.veil, 0.3)

    Text {
        id: label
        anchors.centerIn: parent
        text: badge.text
        color: badge.textColor
        font.family: AppTheme.fontFamily
        font.pixelSize: 12
        font.bold: true
        font.letterSpacing: 0.3
    }
}
