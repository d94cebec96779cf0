/*
 * Paints the splash background gradient, the logo and the title into one texture, in a vertically
 * centred column. `layout()` recomputes that column on every call from the current width and
 * height, the theme's display font and the indicator height, so `paint` and `indicatorY` always
 * agree. `relayout` emits `layoutChanged` and schedules a repaint when the size, the indicator
 * height or the theme styles change. The logo is decoded again only when its size in physical
 * pixels changes.
 */
#include "5_app/ui/splash_face.h"

#include "5_app/ui/app_theme.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>

namespace {
// The gaps of the column: logo to title, title to the progress indicator.
constexpr qreal kTitleGap = 24;
constexpr qreal kIndicatorGap = 48;
} // namespace

SplashFace::SplashFace(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // `paint` fills the whole bounding rectangle with the gradient, so the item can declare itself
    // opaque.
    setOpaquePainting(true);
    connect(AppTheme::instance(), &AppTheme::stylesChanged, this, &SplashFace::relayout);
}

SplashFace::Layout SplashFace::layout() const
{
    const qreal logoSize = width() * 0.2;
    const qreal titleHeight = QFontMetricsF(AppTheme::instance()->displayLarge()).height();
    // Example: a 1280-wide item gets a 256-pixel logo, so the column is 256 + 24 + the title
    // height + 48 + 12, with 12 being the default indicator height.
    const qreal columnHeight = logoSize + kTitleGap + titleHeight + kIndicatorGap + m_indicatorHeight;
    const qreal top = (height() - columnHeight) / 2;
    Layout result;
    result.logo = QRectF((width() - logoSize) / 2, top, logoSize, logoSize);
    result.title = QRectF(0, result.logo.bottom() + kTitleGap, width(), titleHeight);
    result.indicatorY = result.title.bottom() + kIndicatorGap;
    return result;
}

qreal SplashFace::indicatorY() const
{
    return layout().indicatorY;
}

void SplashFace::setIndicatorHeight(qreal height)
{
    // An unchanged height neither emits nor repaints.
    if (qFuzzyCompare(height, m_indicatorHeight))
        return;
    m_indicatorHeight = height;
    relayout();
}

void SplashFace::relayout()
{
    Q_EMIT layoutChanged();
    update();
}

void SplashFace::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only a change of size moves the column; a change of position alone leaves it where it is.
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void SplashFace::paint(QPainter *painter)
{
    const AppTheme *theme = AppTheme::instance();
    const Layout parts = layout();

    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, theme->backgroundTop());
    background.setColorAt(1, theme->background());
    painter->fillRect(boundingRect(), background);

    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize logoPixels = (parts.logo.size() * ratio).toSize();
    // The logo is decoded at the size it will have on the device, which is skipped while that size
    // is empty, for example before the item has any geometry. The cached image is reused for as
    // long as that size stays the same.
    if (!logoPixels.isEmpty() && m_logo.size() != logoPixels) {
        QImageReader reader(AppTheme::logoResource());
        reader.setScaledSize(logoPixels);
        m_logo = reader.read();
        // Marking the image with the ratio lets it fill the logical rectangle without being scaled
        // a second time.
        m_logo.setDevicePixelRatio(ratio);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(parts.logo, m_logo);

    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(theme->displayLarge());
    painter->setPen(theme->text());
    painter->drawText(parts.title, Qt::AlignCenter, title());
}
