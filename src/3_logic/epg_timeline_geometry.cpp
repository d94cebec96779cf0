/*
 * Maps guide times to pixels on a 24-hour axis that starts two hours before the current local
 * hour. Every offset counts whole minutes at hourWidth pixels an hour, and placeBlock and
 * nowScrollX both build on offsetOf.
 */
#include "3_logic/epg_timeline_geometry.h"

#include <algorithm>

namespace EpgTimelineGeometry {

QDateTime axisStart(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    const QDateTime hourStart(local.date(), QTime(local.time().hour(), 0), Qt::LocalTime);
    // Opened at 14:37 local, hourStart is 14:00 and the axis starts at 12:00.
    return hourStart.addSecs(-2 * 3600);
}

double offsetOf(const QDateTime &axisStart, const QDateTime &instant)
{
    // Integer division truncates toward zero, as the minutes are counted.
    const qint64 minutes = axisStart.secsTo(instant) / 60;
    return double(minutes) / 60.0 * hourWidth;
}

std::optional<Block> placeBlock(const QDateTime &axisStart, const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() || !end.isValid())
        return std::nullopt;
    const qint64 minutes = start.secsTo(end) / 60;
    if (minutes <= 0)
        return std::nullopt;
    const double width = double(minutes) / 60.0 * hourWidth;
    if (width < 1)
        return std::nullopt;
    const double x = offsetOf(axisStart, start);
    if (x + width < 0)
        return std::nullopt;
    return Block{x, width};
}

double nowScrollX(const QDateTime &axisStart, const QDateTime &now, double viewportWidth)
{
    const double wanted = offsetOf(axisStart, now) - nowInset;
    // With gridWidth 6000 and a 1000-pixel viewport the result stays within 0..5000; a viewport
    // wider than the grid always gives 0.
    return std::clamp(wanted, 0.0, std::max(0.0, gridWidth - viewportWidth));
}

} // namespace EpgTimelineGeometry
