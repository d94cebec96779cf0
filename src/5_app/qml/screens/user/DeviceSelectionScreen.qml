pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tessel
import Tessel.Core

// Route "/device-selection": confirms the kind of device. The selection starts at what the
// window suggests; "SAVE SELECTION" has the focus at once, so OK confirms it. Saving stores
// "device_type" and replaces this screen by the introduction. (Layouts follow the window
// size, never the stored type.)
AppScreen {
    id: screen
    objectName: "deviceSelectionScreen"

    property string selected: Helpers.detectDeviceType(ScreenSize.width, ScreenSize.height)
    readonly property bool wide: width >= 650

    component DeviceCard: FocusableCard {
        id: card
        required property string title
        required property string subtitle
        required property string icon
        required property string value
        readonly property bool chosen: screen.selected === value

        focusScale: 1.03
        implicitWidth: 300 * AppTheme.layoutScale
        implicitHeight: 96 * AppTheme.layoutScale
        onActivated: screen.selected = card.value

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: card.chosen ? AppTheme.alpha(AppTheme.primary, 0.14) : AppTheme.surface
            border.width: card.chosen ? 2 : 1
            border.color: card.chosen ? AppTheme.primary : AppTheme.cardBorder

            // The glow of the selected card.
            Rectangle {
                visible: card.chosen
                anchors.fill: parent
                anchors.margins: -5
                z: -1
                radius: 21
                color: "transparent"
                border.width: 5
                border.color: AppTheme.alpha(AppTheme.primary, 0.25)
            }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 18 * AppTheme.layoutScale
                anchors.rightMargin: 18 * AppTheme.layoutScale
                spacing: 16 * AppTheme.layoutScale

                Rectangle {
                    width: 52 * AppTheme.layoutScale
                    height: width
                    radius: 14
                    color: card.chosen ? AppTheme.primary : AppTheme.alpha(AppTheme.veil, 0.06)
                    Text {
                        anchors.centerIn: parent
                        text: card.icon
                        color: card.chosen ? "white" : AppTheme.textSecondary
                        font.family: AppTheme.iconFamily
                        font.pixelSize: 28 * AppTheme.layoutScale
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4 * AppTheme.layoutScale
                    Label {
                        Layout.fillWidth: true
                        text: card.title
                        color: AppTheme.text
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.titleLarge.pixelSize
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: card.subtitle
                        color: AppTheme.textSecondary
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.bodyMedium.pixelSize
                        elide: Text.ElideRight
                    }
                }
                Text {
                    objectName: "selectionMark"
                    text: card.chosen ? "check_circle" : "radio_button_unchecked"
                    color: card.chosen ? AppTheme.primary : AppTheme.textTertiary
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 26 * AppTheme.layoutScale
                }
            }
        }
    }

    FormFlickable {
        id: flick
        anchors.fill: parent
        anchors.margins: 16 * AppTheme.layoutScale
        contentWidth: width
        contentHeight: column.implicitHeight

        ColumnLayout {
            id: column
            objectName: "deviceColumn"
            x: (flick.width - width) / 2
            y: flick.centringOffset
            width: Math.min(flick.width, (screen.wide ? 800 : 450) * AppTheme.layoutScale)
            spacing: 20 * AppTheme.layoutScale

            AppLogo {
                Layout.alignment: Qt.AlignHCenter
                size: (screen.wide ? 90 : 70) * AppTheme.layoutScale
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Choose Your Experience"
                color: AppTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: (screen.wide ? AppTheme.headlineLarge : AppTheme.headlineMedium).pixelSize
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                objectName: "deviceText"
                text: "We've optimized the interface for your device type.\nPlease confirm your selection for the best performance."
                color: AppTheme.textSecondary
                font.family: AppTheme.fontFamily
                font.pixelSize: (screen.wide ? AppTheme.bodyLarge : AppTheme.bodyMedium).pixelSize
                lineHeight: 1.3
                wrapMode: Text.Wrap
            }
            GridLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8 * AppTheme.layoutScale
                columns: screen.wide ? 2 : 1
                columnSpacing: 20 * AppTheme.layoutScale
                rowSpacing: 16 * AppTheme.layoutScale

                DeviceCard {
                    objectName: "mobileCard"
                    Layout.fillWidth: true
                    title: "Mobile / Tablet"
                    subtitle: "Touch-optimized interface"
                    icon: "smartphone"
                    value: "mobile"
                }
                DeviceCard {
                    objectName: "tvCard"
                    Layout.fillWidth: true
                    title: "Smart TV"
                    subtitle: "Remote-optimized interface"
                    icon: "tv"
                    value: "tv"
                }
            }
            PrimaryButton {
                objectName: "saveButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8 * AppTheme.layoutScale
                Layout.preferredWidth: screen.wide ? 300 * AppTheme.layoutScale : column.width
                text: "SAVE SELECTION"
                icon: "check"
                autofocus: true
                onActivated: {
                    if (FirstRun.saveDeviceType(screen.selected))
                        Router.replaceNamed("/intro")
                }
            }
        }
    }
}
