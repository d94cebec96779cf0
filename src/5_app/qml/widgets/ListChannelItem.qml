pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// One channel row of the live browser: logo, name and a favourite heart. Built to be a delegate
// of a list of tens of thousands of rows: anchors only, no timers of its own, the logo decoded
// at its drawn size.
//   name, logo (an address; empty for none), selected (accent tint and a bar on the left),
//   favourite (a filled blue heart; otherwise an outlined dim one);
//   activated() by click or an activation key; heartClicked() by pointer only: the heart takes
//   no keyboard focus, so remote users move from row to row.
// Compact windows (ScreenSize.compact): 40 high at least, a 25-pixel logo, names up to 4 lines.
FocusableCard {
    id: row

    required property string name
    required property string logo
    property bool selected: false
    property bool favourite: false

    signal heartClicked()

    readonly property bool _compact: ScreenSize.compact
    readonly property real _pad: _compact ? 6 : 10

    focusScale: 1.02
    implicitHeight: Math.max(_compact ? 40 : 60, nameText.implicitHeight + 2 * _pad, logoBox.height + 2 * _pad)

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: row.selected ? AppTheme.alpha(AppTheme.primary, 0.18) : AppTheme.surface
    }

    Rectangle {
        objectName: "selectedBar"
        visible: row.selected
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 4
        color: AppTheme.primary
    }

    Rectangle {
        id: logoBox
        objectName: "logoBox"
        anchors.left: parent.left
        anchors.leftMargin: row._pad + 4
        anchors.verticalCenter: parent.verticalCenter
        width: row._compact ? 25 : 50
        height: width
        radius: row._compact ? 4 : 8
        color: AppTheme.alpha(AppTheme.scrim, 0.25)
        border.width: 1
        border.color: AppTheme.cardBorder

        NetImage {
            anchors.fill: parent
            anchors.margins: row._compact ? 2 : 4
            source: row.logo
        }
    }

    Text {
        id: nameText
        objectName: "channelName"
        anchors.left: logoBox.right
        anchors.leftMargin: row._pad + 2
        anchors.right: heart.left
        anchors.rightMargin: row._pad
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        color: AppTheme.text
        font.family: AppTheme.fontFamily
        font.bold: true
        font.pixelSize: row._compact ? 11 : 15
        wrapMode: Text.Wrap
        maximumLineCount: row._compact ? 4 : 2
        elide: Text.ElideRight
    }

    Text {
        id: heart
        objectName: "heartButton"
        anchors.right: parent.right
        anchors.rightMargin: row._pad
        anchors.verticalCenter: parent.verticalCenter
        text: row.favourite ? "favorite" : "favorite_border"
        color: row.favourite ? AppTheme.primary : AppTheme.alpha(AppTheme.textSecondary, 0.6)
        font.family: AppTheme.iconFamily
        font.pixelSize: row._compact ? 18 : 24

        // Pointer only: no focus, above the card's own area so a click here is not an activation.
        MouseArea {
            anchors.fill: parent
            anchors.margins: -6
            onClicked: row.heartClicked()
        }
    }
}
