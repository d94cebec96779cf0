import QtQuick
import Tessel.Core

// The card surface (kDecorCard): surface colour, a 1-pixel border at 30 %, corners of 16.
Rectangle {
    color: AppTheme.surface
    radius: AppTheme.cardRadius
    border.width: 1
    border.color: AppTheme.cardBorder
}
