pragma ComponentBehavior: Bound
import QtQuick
import Tessel.Core
import Tessel

// A movie's or series' poster on the favourites screen, covering the card with rounded corners;
// a film icon while it loads or when there is none.
FocusableCard {
    id: card

    property string source

    focusScale: 1.05

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: AppTheme.surface
        clip: true
        NetImage {
            objectName: "posterImage"
            anchors.fill: parent
            source: card.source
            fillMode: Image.PreserveAspectCrop
            fallbackIcon: "movie"
        }
    }
}
