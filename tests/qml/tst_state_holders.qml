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
    readonly property int authStatus: AppRoot.authBloc.status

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
        tryCompare(testCase, "authStatus", AuthBloc.AuthFailed)
        compare(AppRoot.authBloc.message, "User not found")
        compare(emissions, 1)
        // The same kind of state again still reaches the listener.
        AppRoot.authBloc.getUser()
        tryCompare(testCase, "emissions", 2)
        compare(authStatus, AuthBloc.AuthFailed)
    }

    function test_oneInstancePerHolder() {
        verify(AppRoot.authBloc === AppRoot.authBloc)
        verify(AppRoot.channelsBloc !== null)
        verify([LiveCatyBloc.LiveCatyInitial, LiveCatyBloc.LiveCatyLoading, LiveCatyBloc.LiveCatySuccess,
                LiveCatyBloc.LiveCatyFailed].includes(AppRoot.liveCatyBloc.status))
    }

    function test_listModelFromLoader() {
        verify(TestSupport.loginDemo())
        AppRoot.liveCatyBloc.load()
        tryCompare(AppRoot.liveCatyBloc, "status", LiveCatyBloc.LiveCatySuccess, 10000)
        verify(AppRoot.liveCatyBloc.categories.count > 0)
        AppRoot.channelsBloc.getChannels(undefined, ChannelsBloc.Live)
        tryCompare(AppRoot.channelsBloc, "status", ChannelsBloc.ChannelsSuccess, 10000)
        compare(AppRoot.channelsBloc.catalogue, ChannelsBloc.Live)
        verify(AppRoot.channelsBloc.channels.count > 0)
    }
}
