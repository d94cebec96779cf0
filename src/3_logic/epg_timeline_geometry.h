#pragma once
#include <QDateTime>

#include <optional>

// Where things stand on the guide grid's time axis. Pure arithmetic on local times, so one
// table of cases pins it down; the screen only draws what these return.
namespace EpgTimelineGeometry {

inline constexpr double hourWidth = 250;
inline constexpr double rowHeight = 70;
inline constexpr double channelColumnWidth = 250;
inline constexpr double headerHeight = 50;
inline constexpr int axisHours = 24;
inline constexpr double gridWidth = hourWidth * axisHours;
// The current time stands this far from the left edge of the time area.
inline constexpr double nowInset = 100;

// The axis's left end for a guide opened at `now`: the start of now's hour, less two hours.
QDateTime axisStart(const QDateTime &now);

// Pixels from the axis start to `instant`, counted in whole minutes (truncated toward zero).
double offsetOf(const QDateTime &axisStart, const QDateTime &instant);

struct Block
{
    double x{0};
    double width{0};
    bool operator==(const Block &) const = default;
};

// A programme's block on a lane, or none: no block for a window of no whole minute, one
// narrower than a pixel, or one that ends before the axis begins. Blocks are not cut at the
// axis ends.
std::optional<Block> placeBlock(const QDateTime &axisStart, const QDateTime &start, const QDateTime &end);

// The horizontal scroll offset that puts `now` nowInset from the left edge of a time area
// `viewportWidth` wide, within the scrollable range.
double nowScrollX(const QDateTime &axisStart, const QDateTime &now, double viewportWidth);

} // namespace EpgTimelineGeometry
