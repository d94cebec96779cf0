pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel

// The live player's channel panel along the left edge: the channels of the shared
// ChannelsBloc (loading spinner, "No channels", or "Select Category" for anything that is not a
// live list), over a softened copy of the picture. The row whose name equals `currentTitle` is
// marked. channelChosen(the row's item) on activation; closeRequested() from its close button.
FocusScope {
    id: panel
    objectName: "sideChannelList"

    property string currentTitle
    property Item backdrop
    property real unit: 1

    signal channelChosen(catalogueItem channel)
    signal closeRequested()

    readonly property ChannelsBloc bloc: AppRoot.channelsBloc
    readonly property string bodyState: bloc.status === ChannelsBloc.ChannelsLoading ? "loading"
        : bloc.status === ChannelsBloc.ChannelsSuccess && bloc.catalogue === ChannelsBloc.Live
          ? (bloc.channels.count === 0 ? "empty" : "list")
          : "none"

    // The picture behind the panel, sampled at a small size and drawn back smoothly: a cheap,
    // steady blur.
    ShaderEffectSource {
        anchors.fill: parent
        sourceItem: panel.backdrop
        sourceRect: Qt.rect(panel.x, panel.y, panel.width, panel.height)
        textureSize.width: Math.max(1, Math.ceil(panel.width / 24))
        textureSize.height: Math.max(1, Math.ceil(panel.height / 24))
        smooth: true
        live: true
        visible: panel.backdrop !== null
    }
    Rectangle {
        anchors.fill: parent
        color: AppTheme.alpha(AppTheme.scrim, 0.5)
    }
    // Clicks on the panel stay in the panel.
    MouseArea { anchors.fill: parent }

    Item {
        id: header
        width: parent.width
        height: 64 * panel.unit

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 20 * panel.unit
            anchors.verticalCenter: parent.verticalCenter
            text: "Channels"
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: (ScreenSize.isMobile ? 12 : 18) * panel.unit
            font.bold: true
        }
        PlayerControlButton {
            objectName: "closeChannelList"
            anchors.right: parent.right
            anchors.rightMargin: 8 * panel.unit
            anchors.verticalCenter: parent.verticalCenter
            unit: panel.unit
            icon: "close"
            onActivated: panel.closeRequested()
        }
    }

    Item {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        PlayerSpinner {
            anchors.centerIn: parent
            visible: panel.bodyState === "loading"
            size: 36 * panel.unit
        }
        Text {
            objectName: "channelListMessage"
            anchors.centerIn: parent
            visible: panel.bodyState === "empty" || panel.bodyState === "none"
            text: panel.bodyState === "empty" ? "No channels" : "Select Category"
            color: AppTheme.textSecondary
            font.family: AppTheme.fontFamily
            font.pixelSize: 15 * panel.unit
        }

        ListView {
            id: list
            objectName: "channelList"
            anchors.fill: parent
            visible: panel.bodyState === "list"
            clip: true
            focus: true
            keyNavigationEnabled: true
            model: panel.bodyState === "list" ? panel.bloc.channels : null

            delegate: FocusableCard {
                id: row
                required property int index
                required property string name
                required property string icon
                readonly property bool current: row.name === panel.currentTitle
                objectName: "channelRow_" + index
                width: ListView.view.width
                height: 60 * panel.unit
                focusScale: 1.0
                focus: ListView.isCurrentItem
                onActivated: panel.channelChosen(panel.bloc.channels.get(row.index))
                onActiveFocusChanged: if (activeFocus) list.currentIndex = index

                Rectangle {
                    anchors.fill: parent
                    color: row.current ? AppTheme.alpha(AppTheme.primary, 0.15) : "transparent"
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 16 * panel.unit
                    width: parent.width - 32 * panel.unit
                    spacing: 12 * panel.unit

                    Item {
                        id: logoBox
                        readonly property real side: (ScreenSize.isMobile ? 32 : 40) * panel.unit
                        anchors.verticalCenter: parent.verticalCenter
                        width: side
                        height: side
                        Image {
                            id: logo
                            anchors.fill: parent
                            source: row.icon
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            // Logos may be vector images: draw them at the box's size.
                            sourceSize.width: 2 * logoBox.side
                            sourceSize.height: 2 * logoBox.side
                        }
                        PlayerSpinner {
                            anchors.centerIn: parent
                            size: parent.width / 2
                            visible: logo.status === Image.Loading
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: logo.status === Image.Error || logo.status === Image.Null
                            text: "tv"
                            color: AppTheme.textSecondary
                            font.family: AppTheme.iconFamily
                            font.pixelSize: parent.width * 0.7
                        }
                    }
                    Text {
                        objectName: "channelName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - logoBox.width - parent.spacing - (playMark.visible ? playMark.width + parent.spacing : 0)
                        text: row.name.length > 0 ? row.name : "Channel"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: row.current ? AppTheme.primary : "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 15 * panel.unit
                        font.bold: row.current
                    }
                    Text {
                        id: playMark
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.current
                        text: "play_arrow"
                        color: AppTheme.primary
                        font.family: AppTheme.iconFamily
                        font.pixelSize: 20 * panel.unit
                    }
                }
            }
        }
    }
}
