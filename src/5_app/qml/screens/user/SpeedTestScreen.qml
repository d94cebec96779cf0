pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Tessel
import Tessel.Core

// The speed test, pushed as a screen object (no route name) from the settings. A ring fills
// with the download's progress in the colour of the current speed; inside it the speed in
// Mbps; below it the status and one button, Start Speed Test or, while testing, Stop Test.
// Nothing starts before the button is pressed; leaving the page ends a running download.
// The measurement and its texts come from SpeedTest.
AppScreen {
    id: screen
    objectName: "speedTestScreen"

    readonly property bool compact: ScreenSize.compact
    readonly property real gaugeSize: compact ? 150 : 200

    SpeedTest {
        id: test
        objectName: "speedTest"
    }

    Item {
        id: titleBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: ScreenSize.percentWidth(2)
        anchors.rightMargin: ScreenSize.percentWidth(2)
        height: backButton.height + 24

        BackButton {
            id: backButton
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "speedTestTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Internet Speed Test"
            color: AppTheme.text
            font: AppTheme.displaySmall
        }
    }

    FormFlickable {
        id: flick
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: Math.max(height, card.height)

        DecorCard {
            id: card
            objectName: "speedTestCard"
            x: (flick.width - width) / 2
            y: Math.max(0, (flick.height - height) / 2)
            width: screen.width * (screen.compact ? 0.9 : 0.8)
            height: Math.min(column.implicitHeight + 48, screen.height * 0.8)

            Flickable {
                anchors.fill: parent
                anchors.margins: 24
                contentHeight: column.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ColumnLayout {
                    id: column
                    width: parent.width
                    spacing: 20

                    Item {
                        objectName: "speedGauge"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: screen.gaugeSize
                        Layout.preferredHeight: screen.gaugeSize

                        Shape {
                            id: ring
                            objectName: "speedRing"
                            readonly property color ringColor: AppTheme.speedColor(test.band)
                            readonly property real lineWidth: 12
                            anchors.fill: parent
                            layer.enabled: true
                            layer.samples: 4

                            ShapePath {
                                strokeColor: AppTheme.alpha(AppTheme.veil, 0.1)
                                strokeWidth: ring.lineWidth
                                fillColor: "transparent"
                                PathAngleArc {
                                    centerX: ring.width / 2
                                    centerY: ring.height / 2
                                    radiusX: (ring.width - ring.lineWidth) / 2
                                    radiusY: radiusX
                                    startAngle: 0
                                    sweepAngle: 360
                                }
                            }
                            ShapePath {
                                strokeColor: ring.ringColor
                                strokeWidth: ring.lineWidth
                                fillColor: "transparent"
                                capStyle: ShapePath.RoundCap
                                PathAngleArc {
                                    centerX: ring.width / 2
                                    centerY: ring.height / 2
                                    radiusX: (ring.width - ring.lineWidth) / 2
                                    radiusY: radiusX
                                    startAngle: -90
                                    sweepAngle: 360 * test.progress
                                }
                            }
                        }
                        Column {
                            anchors.centerIn: parent
                            Label {
                                objectName: "speedValue"
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: test.speedText
                                color: AppTheme.text
                                font.family: AppTheme.fontFamily
                                font.pixelSize: screen.gaugeSize * 0.2
                                font.weight: Font.Bold
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "Mbps"
                                color: AppTheme.textSecondary
                                font: AppTheme.bodyLarge
                            }
                        }
                    }
                    Label {
                        objectName: "speedStatus"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: test.status
                        color: AppTheme.textSecondary
                        font: AppTheme.titleLarge
                        wrapMode: Text.Wrap
                    }
                    PrimaryButton {
                        id: startStop
                        objectName: "speedTestButton"
                        Layout.alignment: Qt.AlignHCenter
                        focus: true
                        text: test.testing ? "Stop Test" : "Start Speed Test"
                        icon: test.testing ? "stop" : "speed"
                        tone: test.testing ? AppTheme.DangerTone : AppTheme.PrimaryTone
                        onActivated: test.testing ? test.stop() : test.start()
                    }
                }
            }
        }
    }
}
