pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tessel.Core

// "Choose Player": the sheet the shell shows when ExternalPlayerService asks (mode "ask").
// Exactly one answer per opening goes back through ExternalPlayerService.resolveChoice:
// BuiltIn, External, or Dismissed for Escape, Back or a tap outside the card.
// The card's headings use Inter: the Outfit typeface is not packaged for Debian.
BottomSheet {
    id: sheet
    objectName: "playerChoiceSheet"

    property bool _answered: false

    function _answer(choice: int) {
        if (_answered)
            return
        _answered = true
        ExternalPlayerService.resolveChoice(choice)
    }

    width: parent ? Math.min(parent.width, 640) : 640
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Item {}

    onAboutToShow: {
        _answered = false
        builtInCard.forceActiveFocus()
    }
    onOpened: builtInCard.forceActiveFocus()
    onFinished: function(result) { sheet._answer(result) }
    onClosed: _answer(ExternalPlayerService.Dismissed)

    Rectangle {
        width: sheet.availableWidth
        height: column.implicitHeight + 48
        radius: 24
        color: AppTheme.surface
        border.width: 1
        border.color: AppTheme.alpha(AppTheme.border, 0.2)

        Column {
            id: column
            x: 20
            y: 24
            width: parent.width - 40

            Text {
                text: "Choose Player"
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 20
                font.bold: true
            }
            Item { width: 1; height: 6 }
            Text {
                text: "How do you want to play this?"
                color: AppTheme.textSecondary
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
            }
            Item { width: 1; height: 24 }
            Row {
                width: parent.width
                spacing: 16

                FocusableCard {
                    id: builtInCard
                    objectName: "builtInChoice"
                    width: (parent.width - parent.spacing) / 2
                    height: builtInBox.height
                    focusScale: 1.05
                    focus: true
                    onActivated: sheet.finish(ExternalPlayerService.BuiltIn)

                    Rectangle {
                        id: builtInBox
                        width: parent.width
                        height: builtInContent.implicitHeight + 36
                        radius: 14
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: AppTheme.primary }
                            GradientStop { position: 1; color: AppTheme.primaryDark }
                        }
                        Column {
                            id: builtInContent
                            anchors.centerIn: parent
                            spacing: 8
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "play_circle_filled"
                                color: "white"
                                font.family: AppTheme.iconFamily
                                font.pixelSize: 36
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "Built-in Player"
                                color: "white"
                                font.family: AppTheme.fontFamily
                                font.weight: Font.DemiBold
                                font.pixelSize: 15
                            }
                        }
                    }
                }

                FocusableCard {
                    objectName: "externalChoice"
                    width: (parent.width - parent.spacing) / 2
                    height: externalBox.height
                    focusScale: 1.05
                    onActivated: sheet.finish(ExternalPlayerService.External)

                    Rectangle {
                        id: externalBox
                        width: parent.width
                        height: externalContent.implicitHeight + 36
                        radius: 14
                        color: AppTheme.alpha(AppTheme.veil, 0.08)
                        border.width: 1
                        border.color: AppTheme.alpha(AppTheme.veil, 0.12)
                        Column {
                            id: externalContent
                            anchors.centerIn: parent
                            spacing: 8
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "open_in_new"
                                color: AppTheme.alpha(AppTheme.veil, 0.7)
                                font.family: AppTheme.iconFamily
                                font.pixelSize: 36
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "External Player"
                                color: AppTheme.alpha(AppTheme.veil, 0.7)
                                font.family: AppTheme.fontFamily
                                font.weight: Font.DemiBold
                                font.pixelSize: 15
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 12 }
        }
    }
}
