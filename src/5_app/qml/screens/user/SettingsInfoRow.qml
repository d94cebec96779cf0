pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel.Core

// An information row: an icon, the label on the left and the bold value on the right.
RowLayout {
    id: row

    required property string icon
    required property string label
    required property string value

    spacing: 12

    Text {
        text: row.icon
        color: AppTheme.textSecondary
        font.family: AppTheme.iconFamily
        font.pixelSize: 20
    }
    Label {
        text: row.label
        color: AppTheme.textSecondary
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.bodyLarge.pixelSize
    }
    Label {
        objectName: "infoValue"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignRight
        text: row.value
        color: AppTheme.text
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.bodyLarge.pixelSize
        font.weight: Font.Bold
        elide: Text.ElideRight
    }
}
