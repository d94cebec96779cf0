/*
 * Keeps one process-wide record of the window's logical width, height and pixel ratio and tells
 * QML about it through a single `changed` signal. Items passed to `follow` push their size through
 * `update`, which ignores non-positive sizes and unchanged values, so the signal fires only on a
 * real change. Every derived property is recomputed from the three stored values each time it is
 * read.
 */
#include "5_app/ui/screen_size.h"

#include "5_app/ui/helpers.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtGlobal>

ScreenSize *ScreenSize::instance()
{
    static ScreenSize *size = new ScreenSize;
    return size;
}

ScreenSize *ScreenSize::create(QQmlEngine *, QJSEngine *)
{
    // The engine is handed the same object that C++ uses, and C++ ownership keeps the engine from
    // deleting it when the engine is torn down.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void ScreenSize::update(qreal width, qreal height, qreal pixelRatio)
{
    // A window being created or minimised reports nothing useful; keep the last real size.
    if (width <= 0 || height <= 0)
        return;
    if (pixelRatio <= 0)
        pixelRatio = 1;
    // All three values are compared so that several followers reporting the same size emit nothing
    // after the first.
    if (qFuzzyCompare(width, m_width) && qFuzzyCompare(height, m_height) && qFuzzyCompare(pixelRatio, m_pixelRatio))
        return;
    m_width = width;
    m_height = height;
    m_pixelRatio = pixelRatio;
    Q_EMIT changed();
}

void ScreenSize::follow(QQuickItem *item)
{
    if (!item)
        return;
    const auto report = [this, item] {
        const QQuickWindow *window = item->window();
        update(item->width(), item->height(), window ? window->effectiveDevicePixelRatio() : 1.0);
    };
    connect(item, &QQuickItem::widthChanged, this, report);
    connect(item, &QQuickItem::heightChanged, this, report);
    connect(item, &QQuickItem::windowChanged, this, report);
    // Reports once right away, because the signals above fire only on later changes.
    report();
}

bool ScreenSize::isMobile() const
{
    // For example, a 1280×720 window has a shorter side of 720, so it is not mobile, while a
    // 360×800 window is.
    return qMin(m_width, m_height) <= 599;
}

bool ScreenSize::compact() const
{
    return ::isCompact(m_width, m_height);
}

bool ScreenSize::isTv() const
{
    return ::isTv(m_width);
}

int ScreenSize::gridColumns() const
{
    return ::getGridColumns(m_width);
}

qreal ScreenSize::safeMarginH() const
{
    return ::getTvSafeMargins(m_width).left();
}

qreal ScreenSize::safeMarginV() const
{
    return ::getTvSafeMargins(m_width).top();
}

qreal ScreenSize::scaledText(qreal n) const
{
    return scaledText(n, m_width, m_height, m_pixelRatio);
}

qreal ScreenSize::scaledText(qreal n, qreal width, qreal height, qreal pixelRatio)
{
    const qreal aspect = height > 0 ? width / height : 1.0;
    // Example: with n = 10, a 1280×720 window and ratio 1, the aspect is 1.778 and the sum is 72 +
    // 128 + 1.778 = 201.78; times 10 this gives 2017.8, and dividing by 2.08 and then by 100 gives
    // about 9.70.
    return n * ((n * height / 100 + n * width / 100) + pixelRatio * aspect) / 2.08 / 100;
}
