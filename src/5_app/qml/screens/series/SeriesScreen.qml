import QtQuick
import Tessel

// "/series": the series browser; its search filters the series already listed.
PosterBrowser {
    objectName: "seriesScreen"
    series: true
}
