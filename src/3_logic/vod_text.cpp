/*
 * Turns the raw text fields of movie and series items into the strings the pages show; each
 * function works on its arguments alone.
 */
#include "3_logic/vod_text.h"

#include <QRegularExpression>

#include <cmath>

namespace VodText {

QString year(const QString &releaseDate)
{
    // Text without a "-" is returned whole.
    return releaseDate.section(QLatin1Char('-'), 0, 0);
}

QString movieDuration(const QString &duration)
{
    // "120" becomes "120 min"; "01:30:00" is kept as it is.
    if (duration.isEmpty() || duration.contains(QLatin1Char(':')))
        return duration;
    return duration + QStringLiteral(" min");
}

QString firstGenre(const QString &genre)
{
    return genre.section(QLatin1Char(','), 0, 0).trimmed();
}

QString shortCast(const QString &cast)
{
    return cast.size() > 100 ? cast.left(100) + QStringLiteral("...") : cast;
}

QString fourCast(const QString &cast)
{
    return cast.split(QLatin1Char(',')).mid(0, 4).join(QStringLiteral(", "));
}

int ratingPercent(const QString &rating)
{
    bool ok = false;
    // "7.5" reads 75 and "85" stays 85; text that fails to parse, or parses to infinity, reads 0.
    double value = rating.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        value = 0;
    if (value <= 10)
        value *= 10;
    return int(std::lround(value));
}

QString duration(qint64 seconds)
{
    // Negative input reads as zero, giving "0:00"; 3725 gives 1 hour, 2 minutes and 5 seconds, so
    // "1:02:05".
    seconds = std::max<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString secs = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return QString::number(minutes) + QLatin1Char(':') + secs;
    return QString::number(hours) + QLatin1Char(':') + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'))
        + QLatin1Char(':') + secs;
}

QString seasonCount(int count)
{
    // Only counts above one take the plural, so 0 gives "0 Season".
    return QString::number(count) + QStringLiteral(" Season") + (count > 1 ? QStringLiteral("s") : QString());
}

QString cleanEpisodeTitle(const std::optional<QString> &title, std::optional<qint64> episodeNum,
                          const QString &seriesName)
{
    const QString fallback = episodeNum ? QStringLiteral("Ep ") + QString::number(*episodeNum) : QStringLiteral("Episode");
    if (!title || title->isEmpty())
        return fallback;
    QString rest = *title;
    // The name test is case-sensitive; the pattern then strips spaces and a hyphen or en dash
    // after it, so "Show – Pilot" gives "Pilot".
    if (!seriesName.isEmpty() && rest.startsWith(seriesName)) {
        static const QRegularExpression separator(QStringLiteral("^\\s*[-\u2013]\\s*"));
        rest = rest.mid(seriesName.size()).remove(separator).trimmed();
    }
    // A remainder such as "S01E02" carries no title, so with episodeNum 2 the result is "Ep 2".
    static const QRegularExpression codeOnly(QStringLiteral("^S\\d+E\\d+$"), QRegularExpression::CaseInsensitiveOption);
    if (!rest.isEmpty() && !codeOnly.match(rest).hasMatch())
        return rest;
    return fallback;
}

} // namespace VodText
