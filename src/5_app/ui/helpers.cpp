#include "5_app/ui/helpers.h"

#include <QDateTime>
#include <QLocale>

namespace {
constexpr qreal tvBreakpoint = 950;
// The largest instant a date can hold: ±8.64e15 ms around the epoch.
constexpr qint64 maxEpochSeconds = 8'640'000'000'000LL;
} // namespace

bool isTv(qreal width)
{
    return width > tvBreakpoint;
}

int getGridColumns(qreal width)
{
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
    return qMin(width, height) >= 600 && width > height ? QStringLiteral("tv") : QStringLiteral("mobile");
}

QString formatExpiration(const QString &text)
{
    if (text.isEmpty() || text.compare(QStringLiteral("unlimited"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Unlimited");
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return text;
    }
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (!ok || seconds > maxEpochSeconds)
        return text;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    if (!local.isValid())
        return text;
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(local, QStringLiteral("MMM d, yyyy"));
}
