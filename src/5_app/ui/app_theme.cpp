#include "5_app/ui/app_theme.h"

#include "5_app/ui/screen_size.h"

#include <QtMath>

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
    result.setAlphaF(float(qBound(0.0, alpha, 1.0)));
    return result;
}

QFont AppTheme::style(qreal size, QFont::Weight weight) const
{
    QFont font(fontFamily());
    font.setPixelSize(qMax(1, qRound(ScreenSize::instance()->scaledText(size))));
    font.setWeight(weight);
    return font;
}
