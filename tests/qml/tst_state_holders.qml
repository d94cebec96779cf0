import QtQuick
import QtTest
import Tessel.Core
import TesselTest

// A QML view of the shared holders: bindings follow the current state, and every emission
// reaches a listener, even one that repeats the previous kind of state.
TestCase {
    id: testCase
    name: "StateHolders"

    property int emissions: 0
    readonly property string authState: AppRoot.authBloc.stateName

    Connections {
        target: AppRoot.authBloc
        function onStateEmitted() { testCase.emissions += 1 }
    }

    function init() {
        TestSupport.resetStore()
        emissions = 0
    }

    function test_bindingAndListenerFollowEmissions() {
        AppRoot.authBloc.getUser()
        tryCompare(testCase, "authState", "AuthFailed")
        compare(AppRoot.authBloc.message, "User not found")
        compare(emissions, 1)
        // The same kind of state again still reaches the listener.
        AppRoot.authBloc.getUser()
        tryCompare(testCase, "emissions", 2)
        compare(authState, "AuthFailed")
    }

    function test_oneInstancePerHolder() {
        verify(AppRoot.authBloc === AppRoot.authBloc)
        verify(AppRoot.channelsBloc !== null)
        verify(AppRoot.liveCatyBloc.stateName.startsWith("LiveCaty"))
    }

    function test_listModelFromLoader() {
        verify(TestSupport.loginDemo())
        AppRoot.liveCatyBloc.load()
        tryCompare(AppRoot.liveCatyBloc, "stateName", "LiveCatySuccess", 10000)
        verify(AppRoot.liveCatyBloc.categories.count > 0)
        AppRoot.channelsBloc.getChannels(undefined, ChannelsBloc.Live)
        tryCompare(AppRoot.channelsBloc, "stateName", "ChannelsSuccess", 10000)
        compare(AppRoot.channelsBloc.catalogue, ChannelsBloc.Live)
        verify(AppRoot.channelsBloc.channels.count > 0)
    }
}
