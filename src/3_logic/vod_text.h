#pragma once
#include <QString>

#include <optional>

// The texts the movie and series pages derive from what the panel sends. Pure functions, so the
// pages' rules can be checked as tables.
namespace VodText {

// "2019-05-02" → "2019": the text before the first "-".
QString year(const QString &releaseDate);
// Shown unchanged when it contains ":", otherwise followed by " min"; empty stays empty.
QString movieDuration(const QString &duration);
// The first entry of a comma-separated genre list, trimmed.
QString firstGenre(const QString &genre);
// At most 100 characters, then "..." when it was longer.
QString shortCast(const QString &cast);
// The first four parts of a comma-separated cast (untrimmed), joined with ", ".
QString fourCast(const QString &cast);
// A rating as a whole percentage: values of 10 or less are out of ten; not a number reads 0.
int ratingPercent(const QString &rating);
// Whole seconds as "m:ss" below an hour, "h:mm:ss" from an hour on.
QString duration(qint64 seconds);
// "1 Season", "3 Seasons".
QString seasonCount(int count);
// An episode's title without the series name and separator in front, or "Ep N" / "Episode"
// when nothing but a season-episode code (or nothing at all) remains.
QString cleanEpisodeTitle(const std::optional<QString> &title, std::optional<qint64> episodeNum,
                          const QString &seriesName);

} // namespace VodText
