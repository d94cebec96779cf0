pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel

// One channel's catch-up, pushed as a screen object with `channel` (a catalogue item of a live
// channel): its past programmes, each with a play button that plays the recording in the
// chosen player. Which programmes are listed and the archive address come from CatchUpGuide.
AppScreen {
    id: screen
    objectName: "catchUpScreen"

    property catalogueItem channel
    readonly property bool compact: ScreenSize.compact
    readonly property CatchUpGuide guide: guideObject

    CatchUpGuide {
        id: guideObject
        channel: screen.channel
    }

    Component.onCompleted: guideObject.load()

    // The list takes the focus when its rows arrive (after the frame, once it is shown).
    Connections {
        target: guideObject.programmes
        function onStatusChanged() {
            if (guideObject.programmes.status !== CatchUpProgrammeModel.Ready)
                return
            // A reset list has no current row, and so no focused button.
            programmeList.currentIndex = 0
            screen.afterFrame(function() { programmeList.forceActiveFocus() })
        }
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
            Keys.onDownPressed: function(event) {
                if (programmeList.count > 0)
                    programmeList.forceActiveFocus()
                event.accepted = true
            }
        }
        Text {
            objectName: "catchUpChannelTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: guideObject.title
            color: AppTheme.text
            font.family: AppTheme.fontFamily
            font.pixelSize: screen.compact ? 18 : 24
            font.bold: true
            elide: Text.ElideRight
        }
    }

    ListView {
        id: programmeList
        objectName: "programmeList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: ScreenSize.percentWidth(2)
        anchors.rightMargin: ScreenSize.percentWidth(2)
        clip: true
        spacing: 8
        model: guideObject.programmes
        // The screen's focused child: it takes the focus whenever the screen comes to the top.
        focus: true
        visible: guideObject.programmes.status === CatchUpProgrammeModel.Ready
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 0
        topMargin: 4
        bottomMargin: 4

        Keys.onUpPressed: function(event) {
            event.accepted = programmeList.currentIndex <= 0
            if (event.accepted)
                backButton.forceActiveFocus()
        }

        // Only the play button reacts; the card around it is passive. A focus scope, so the
        // current row's focus lands on its button.
        delegate: FocusScope {
            id: row
            required property int index
            required property string title
            required property string timeText
            required property string extras
            required property string icon

            width: ListView.view.width
            height: Math.max(playButton.height, texts.implicitHeight) + 20
            focus: ListView.isCurrentItem

            Rectangle {
                anchors.fill: parent
                radius: 10
                color: AppTheme.alpha(AppTheme.scrim, 0.25)
                border.width: 1
                border.color: AppTheme.cardBorder
            }
            Image {
                id: programmeIcon
                objectName: "programmeIcon"
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? 64 : 0
                height: 48
                visible: !screen.compact && row.icon.length > 0 && status !== Image.Error
                source: screen.compact ? "" : row.icon
                sourceSize.width: 128
                sourceSize.height: 96
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Column {
                id: texts
                anchors.left: programmeIcon.right
                anchors.leftMargin: programmeIcon.visible ? 14 : 0
                anchors.right: playButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    width: parent.width
                    text: row.title
                    color: AppTheme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: screen.compact ? 14 : 17
                    font.bold: true
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "programmeExtras"
                    width: parent.width
                    visible: row.extras.length > 0
                    text: row.extras
                    color: AppTheme.primary
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: row.timeText
                    color: AppTheme.textSecondary
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 13
                }
            }
            FocusableCard {
                id: playButton
                objectName: "playCatchUp"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                focus: true
                focusScale: 1.1
                onActivated: {
                    programmeList.currentIndex = row.index
                    guideObject.play(row.index)
                }
                Text {
                    anchors.centerIn: parent
                    text: "play_circle_filled"
                    color: AppTheme.primary
                    font.family: AppTheme.iconFamily
                    font.pixelSize: 40
                }
            }
        }
    }

    Spinner {
        anchors.centerIn: programmeList
        visible: guideObject.programmes.status === CatchUpProgrammeModel.Loading
    }

    Text {
        objectName: "programmeMessage"
        anchors.centerIn: programmeList
        visible: text.length > 0
        text: guideObject.programmes.message
        color: AppTheme.textSecondary
        font.family: AppTheme.fontFamily
        font.pixelSize: 16
    }
}
