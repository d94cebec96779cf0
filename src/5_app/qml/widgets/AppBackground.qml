import QtQuick
import Tessel.Core

// The application background (kDecorBackground): a vertical gradient from near-black to the
// page colour. Screens get it from AppScreen; use it directly only outside a screen.
Rectangle {
    gradient: Gradient {
        GradientStop { position: 0.0; color: AppTheme.backgroundTop }
        GradientStop { position: 1.0; color: AppTheme.background }
    }
}
