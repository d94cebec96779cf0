import QtQuick
import QtQuick.Controls

// Stands in for a screen that is not built yet, naming its route.
Item {
    id: root
    property string routeName
    property var routeArgument
    property int routeRequest

    Label {
        anchors.centerIn: parent
        text: root.routeName === "/" ? "Tessel Player" : root.routeName
        color: "white"
        font.pixelSize: 32
    }
}
