/*
 * Serves one process-wide theme object to both QML and C++. Colours and metrics are constants.
 * Fonts and layoutScale are computed from ScreenSize on every read, and stylesChanged re-fires on
 * every ScreenSize change so QML bindings read them again.
 */
#include "5_app/ui/app_theme.h"

#include "4_services/speed_test.h"

#include "5_app/ui/screen_size.h"

#include <QtMath>

#include <iterator>

AppTheme *AppTheme::instance()
{
    static AppTheme *theme = new AppTheme;
    return theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

AppTheme::AppTheme()
{
    connect(ScreenSize::instance(), &ScreenSize::changed, this, &AppTheme::stylesChanged);
}

QColor AppTheme::alpha(const QColor &color, qreal alpha)
{
    QColor result = color;
    // Out-of-range alpha is clamped, so 1.4 gives fully opaque and -0.2 fully transparent.
    result.setAlphaF(float(qBound(0.0, alpha, 1.0)));
    return result;
}

QColor AppTheme::speedColor(int band) const
{
    switch (band) {
    case SpeedTest::Slow: return m_error;
    case SpeedTest::Fair: return QColor(0xFFF97316);
    case SpeedTest::Good: return QColor(0xFF0EA5E9);
    case SpeedTest::Fast: return QColor(0xFF84CC16);
    // Any value outside the four bands gets the accent blue.
    default: return m_primary;
    }
}

qreal AppTheme::layoutScale() const
{
    // The ratio of a mid-sized style now to the same style at 1280×720.
    const ScreenSize *size = ScreenSize::instance();
    // For example, if 14 units now scale to 21 px but to 14 px at 1280×720, the scale is 1.5.
    return size->scaledText(14) / ScreenSize::scaledText(14, 1280, 720, 1);
}

AppTheme::ButtonLook AppTheme::buttonLook(ButtonTone tone, bool outlined, bool focused)
{
    // Per tone: the resting fill (white label) and the focused fill (dark label), far enough
    // apart (3:1) that focus shows by the fill alone.
    struct Tone
    {
        QColor rest, focused;
    };
    static const Tone tones[] = {
        {QColor(0xFF1E40AF), QColor(0xFF60A5FA)}, // primary: blue 800, the focus blue
        {QColor(0xFF9A3412), QColor(0xFFFB923C)}, // playlist: orange 800 / 400
        {QColor(0xFF991B1B), QColor(0xFFF87171)}, // danger: red 800 / 400
        {QColor(0xFF374151), QColor(0xFFE5E7EB)}, // neutral: grey 700 / 200
    };
    // Tones from QML arrive as plain ints and are clamped into the table, so 7 uses the neutral
    // row and -1 the primary row.
    const Tone &t = tones[qBound(0, int(tone), int(std::size(tones)) - 1)];
    // Focus wins over outline: a focused outlined button is filled like a focused solid one.
    if (focused)
        return {t.focused, QColor(0xFF050505), QColor(Qt::white)};
    if (outlined)
        return {QColor(Qt::transparent), QColor(Qt::white), QColor(0xFF6B7280)};
    return {t.rest, QColor(Qt::white), QColor(Qt::transparent)};
}

QColor AppTheme::buttonFill(int tone, bool outlined, bool focused)
{
    return buttonLook(ButtonTone(tone), outlined, focused).fill;
}

QColor AppTheme::buttonLabel(int tone, bool outlined, bool focused)
{
    return buttonLook(ButtonTone(tone), outlined, focused).label;
}

QColor AppTheme::buttonBorder(int tone, bool outlined, bool focused)
{
    return buttonLook(ButtonTone(tone), outlined, focused).border;
}

QFont AppTheme::style(qreal size, QFont::Weight weight) const
{
    QFont font(fontFamily());
    // Rounded to whole pixels and kept at least 1, so very small scaled sizes never yield a zero
    // pixel size.
    font.setPixelSize(qMax(1, qRound(ScreenSize::instance()->scaledText(size))));
    font.setWeight(weight);
    return font;
}
