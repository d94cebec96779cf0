/*
 * Width-based layout rules as free functions. isTv and getGridColumns share one strict breakpoint,
 * and the profile columns use inclusive steps.
 */
#include "5_app/ui/helpers.h"

namespace {
constexpr qreal tvBreakpoint = 950;
} // namespace

bool isTv(qreal width)
{
    return width > tvBreakpoint;
}

int getGridColumns(qreal width)
{
    // For example, 1201 gives 7, 1200 gives 5, 950 gives 4 and 600 gives 3.
    if (width > 1200)
        return 7;
    if (width > tvBreakpoint)
        return 5;
    if (width > 600)
        return 4;
    return 3;
}

QMarginsF getTvSafeMargins(qreal width)
{
    return isTv(width) ? QMarginsF(48, 27, 48, 27) : QMarginsF(16, 16, 16, 16);
}

bool isCompact(qreal width, qreal height)
{
    return qMin(width, height) < 600;
}

bool isWideLayout(qreal width, qreal height)
{
    return width > height || isTv(width);
}

int profileGridColumns(qreal width)
{
    if (width >= 1200)
        return 4;
    if (width >= 900)
        return 3;
    if (width >= 600)
        return 2;
    return 1;
}

QString detectDeviceType(qreal width, qreal height)
{
    // For example, 1024×600 gives "tv" and 600×1024 gives "mobile". A wide 800×500 is still
    // "mobile", although isWideLayout reports it as wide.
    return qMin(width, height) >= 600 && width > height ? QStringLiteral("tv") : QStringLiteral("mobile");
}
