import QtQuick
import Tessel

// "/movies": the movie browser.
PosterBrowser {
    objectName: "moviesScreen"
    series: false
}
