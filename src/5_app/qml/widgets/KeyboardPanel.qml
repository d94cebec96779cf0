pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.VirtualKeyboard
import QtQuick.VirtualKeyboard.Settings
import Tessel.Core

// The on-screen keyboard, loaded by the shell when a text field first asks for it. It passes
// the arrow and Return keys that fields hand over (see OnScreenKeyboard) to the keyboard's own
// key navigation, which Debian builds without its key filter.
InputPanel {
    id: panel
    objectName: "inputPanel"

    // The application is English (United States); the keyboard would otherwise default to en_GB.
    Component.onCompleted: {
        VirtualKeyboardSettings.locale = "en_US"
        VirtualKeyboardSettings.activeLocales = ["en_US"]
    }

    Binding {
        target: OnScreenKeyboard
        property: "open"
        value: panel.active
    }
    Binding {
        target: OnScreenKeyboard
        property: "panelHeight"
        value: panel.height
    }
    Binding {
        target: OnScreenKeyboard
        property: "navigating"
        value: panel.active && panel.keyboard.navigationModeActive
    }

    Connections {
        target: OnScreenKeyboard
        function onNavigationKey(key: int, pressed: bool, autoRepeat: bool) {
            if (pressed)
                InputContext.priv.navigationKeyPressed(key, autoRepeat)
            else
                InputContext.priv.navigationKeyReleased(key, autoRepeat)
        }
    }
}
