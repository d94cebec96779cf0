import QtQuick
import QtTest
import Tessel
import Tessel.Core
import Tessel.Player
import TesselTest

// The guide screen's "Guide sources" dialog by keys, under the real shell against the demo
// panel: an address that is no web address is refused with its reason, "Refresh now" stores
// the panel's xmltv.php and shows when, Escape gives the focus back to the button.
TestCase {
    id: testCase
    name: "GuideSources"
    width: 1280
    height: 720
    visible: true
    when: windowShown

    AppShell {
        id: shell
        anchors.fill: parent
    }

    function stack() { return findChild(shell, "stack") }
    function topScreen() { return stack().currentItem }

    function initTestCase() {
        TestSupport.resetStore()
        verify(TestSupport.loginDemo())
        Router.clearAndPushNamed("/favorites")
        tryCompare(stack(), "depth", 1)
    }

    function openGuide() {
        Router.pushNamed("/live-tv")
        tryVerify(function() { return topScreen().objectName === "liveTvScreen" && topScreen().shown }, 10000)
        const live = topScreen()
        live.browser.previewPlayer.audioOutput = "null"
        findChild(live, "appBar").timelineRequested()
        tryVerify(function() { return topScreen().objectName === "epgTimelineScreen" && topScreen().shown
                                      && !stack().busy }, 20000)
        return topScreen()
    }

    function test_sourcesByKeys() {
        const screen = openGuide()
        const button = findChild(screen, "guideSourcesButton")
        verify(button)
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        const dialog = findChild(screen, "guideSourcesDialog")
        tryVerify(function() { return dialog.opened })
        const field = findChild(dialog.contentItem, "guideAddressField")
        tryVerify(function() { return field.activeFocus })

        // Down from the field reaches the buttons; Save refuses an address that is no web address.
        field.text = "ftp://guides.example/all.xml"
        const save = findChild(dialog.contentItem, "guideSaveButton")
        const refresh = findChild(dialog.contentItem, "guideRefreshButton")
        const close = findChild(dialog.contentItem, "guideCloseButton")
        keyClick(Qt.Key_Down)
        tryVerify(function() { return save.activeFocus || refresh.activeFocus || close.activeFocus })
        for (let i = 0; i < 2 && !save.activeFocus; ++i)
            keyClick(Qt.Key_Left)
        verify(save.activeFocus)
        keyClick(Qt.Key_Return)
        compare(findChild(dialog.contentItem, "guideMessage").text, "A guide address starts with http:// or https://")
        compare(GuideRefresher.guideAddress, "")

        keyClick(Qt.Key_Right)
        tryVerify(function() { return refresh.activeFocus })
        keyClick(Qt.Key_Return)
        tryVerify(function() { return !GuideRefresher.busy && GuideRefresher.lastUpdated.getTime() > 0 }, 60000)
        const updated = findChild(dialog.contentItem, "guideLastUpdated")
        verify(updated.text.startsWith("Last updated: "), updated.text)
        verify(GuideRefresher.channels > 0)
        compare(findChild(dialog.contentItem, "guideMessage").visible, false)

        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !dialog.visible })
        tryVerify(function() { return button.activeFocus })
    }
}
