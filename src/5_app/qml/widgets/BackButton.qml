pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core

// The title bar's back arrow: returns to the previous screen; light blue while focused.
FocusableCard {
    id: button
    objectName: "backButton"
    focusScale: 1.05
    implicitWidth: 48 * AppTheme.layoutScale
    implicitHeight: 48 * AppTheme.layoutScale

    onActivated: Router.back()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.activeFocus ? AppTheme.alpha(AppTheme.focus, 0.25) : "transparent"
        border.width: button.activeFocus ? 2 : 0
        border.color: AppTheme.focus

        Text {
            anchors.centerIn: parent
            text: "arrow_back"
            color: button.activeFocus ? AppTheme.focus : "white"
            font.family: AppTheme.iconFamily
            font.pixelSize: 26 * AppTheme.layoutScale
        }
    }
}
