pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// A focusable row with a title, a subtitle and a switch. Activating the row or flipping the
// switch asks for the other value through toggled(); the owner decides and `checked` follows
// what is stored.
FocusableCard {
    id: row

    required property string title
    required property string subtitle
    required property bool checked

    signal toggled(bool wanted)

    focusScale: 1.05
    implicitHeight: Math.max(64, content.implicitHeight + 24)
    onActivated: row.toggled(!row.checked)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: AppTheme.alpha(AppTheme.veil, 0.05)
        border.width: 1
        border.color: AppTheme.alpha(AppTheme.veil, 0.1)

        RowLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: row.title
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.bodyLarge.pixelSize
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: row.subtitle
                    color: AppTheme.textSecondary
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.bodySmall.pixelSize
                    elide: Text.ElideRight
                }
            }
            Switch {
                objectName: "switch"
                focusPolicy: Qt.NoFocus
                checked: row.checked
                // The stored value decides: a refused change springs back.
                onToggled: {
                    const wanted = checked
                    checked = Qt.binding(function() { return row.checked })
                    row.toggled(wanted)
                }
            }
        }
    }
}
