/*
 * Builds catch-up addresses for playlist channels by filling time placeholders with values from a
 * start, an end and a now instant. address picks a form by its lowercased name. It then fills a
 * source template, appends a filled source to the stream address, appends a fixed query, or
 * rewrites the stream address by a pattern before filling it. fill replaces placeholders one match
 * at a time and copies the text between them, while formatted renders letter formats in local
 * time.
 */
#include "4_services/playlist_catch_up.h"

#include <QRegularExpression>

namespace {

// Pads to at least two digits, so 7 gives "07".
QString two(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// "Y-m-d H:M:S" with each letter standing for its part of `at` in local time.
QString formatted(const QString &format, const QDateTime &at)
{
    const QDateTime local = at.toLocalTime();
    QString out;
    for (const QChar c : format) {
        switch (c.unicode()) {
        case 'Y': out += QString::number(local.date().year()); break;
        case 'm': out += two(local.date().month()); break;
        case 'd': out += two(local.date().day()); break;
        case 'H': out += two(local.time().hour()); break;
        case 'M': out += two(local.time().minute()); break;
        case 'S': out += two(local.time().second()); break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

QString PlaylistCatchUp::fill(const QString &text, const QDateTime &start, const QDateTime &end, const QDateTime &now)
{
    // Matches an optional "$", then a name of letters in braces, then an optional ":argument" that
    // runs to the first closing brace.
    static const QRegularExpression placeholder(QStringLiteral(R"(\$?\{([A-Za-z]+)(?::([^}]*))?\})"));
    const qint64 startSecs = start.toSecsSinceEpoch();
    const qint64 endSecs = end.toSecsSinceEpoch();
    const qint64 nowSecs = now.toSecsSinceEpoch();
    QString out;
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the plain text since the previous match; the tail after the last match is added
        // after the loop.
        out += QStringView(text).sliced(at, match.capturedStart() - at);
        at = match.capturedEnd();
        const QString name = match.captured(1).toLower();
        const QString argument = match.captured(2);
        // An empty argument, as in "{utc:}", counts as none, so the result is Unix seconds.
        const bool hasArgument = match.capturedLength(2) > 0;
        const auto timeOf = [&](const QDateTime &when, qint64 secs) {
            return hasArgument ? formatted(argument, when) : QString::number(secs);
        };
        const auto divided = [&](qint64 secs) {
            // A zero, negative or non-numeric divisor (toLongLong gives 0) leaves the seconds
            // undivided; from 10:00 to 11:30, {duration:60} gives 5400 / 60 = "90".
            const qint64 by = hasArgument ? argument.toLongLong() : 1;
            return QString::number(by > 0 ? secs / by : secs);
        };
        // Names match lowercased, so {Start} works too. Single letters match as written and only
        // without "$", so {M} is the minute and {m} the month. ${Y} and any unknown name stay
        // verbatim.
        if (name == QLatin1String("utc") || name == QLatin1String("start"))
            out += timeOf(start, startSecs);
        else if (name == QLatin1String("utcend") || name == QLatin1String("end"))
            out += timeOf(end, endSecs);
        else if (name == QLatin1String("lutc") || name == QLatin1String("now") || name == QLatin1String("timestamp"))
            out += timeOf(now, nowSecs);
        else if (name == QLatin1String("duration"))
            out += divided(endSecs - startSecs);
        else if (name == QLatin1String("offset"))
            out += divided(nowSecs - startSecs);
        else if (match.captured(0).at(0) != QLatin1Char('$') && QStringLiteral("YmdHMS").contains(match.captured(1))
                 && match.capturedLength(1) == 1)
            out += formatted(match.captured(1), start);
        else
            out += match.captured(0); // not ours: left as written
    }
    out += QStringView(text).sliced(at);
    return out;
}

std::optional<QString> PlaylistCatchUp::address(const QString &form, const QString &streamUrl, const QString &source,
                                                const QDateTime &start, const QDateTime &end, const QDateTime &now)
{
    const QString kind = form.toLower();
    if (kind == QLatin1String("default")) {
        if (source.isEmpty())
            return std::nullopt;
        return fill(source, start, end, now);
    }
    if (kind == QLatin1String("append")) {
        if (source.isEmpty())
            return std::nullopt;
        return streamUrl + fill(source, start, end, now);
    }
    if (kind == QLatin1String("shift")) {
        const QChar joint = streamUrl.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        return streamUrl + joint + fill(QStringLiteral("utc={utc}&lutc={lutc}"), start, end, now);
    }
    if (kind == QLatin1String("flussonic") || kind == QLatin1String("flussonic-hls")
        || kind == QLatin1String("flussonic-ts") || kind == QLatin1String("fs")) {
        // The groups are host, channel path up to the last slash, file stem, "mpegts" or ".m3u8",
        // and an optional query. The address needs at least two slashes after the host, and a
        // query without "=" fails the whole match.
        static const QRegularExpression pattern(
            QStringLiteral(R"(^(https?://[^/]+)/(.*)/([^/]*)(mpegts|\.m3u8)(\?.+=.+)?$)"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = pattern.match(streamUrl);
        if (!match.hasMatch())
            return std::nullopt;
        const QString host = match.captured(1);
        const QString channel = match.captured(2);
        const QString query = match.captured(5);
        const bool ts = match.captured(4).compare(QLatin1String("mpegts"), Qt::CaseInsensitive) == 0
            || kind == QLatin1String("flussonic-ts");
        const QString rewritten = ts ? host + QLatin1Char('/') + channel + QStringLiteral("/timeshift_abs-{utc}.ts") + query
                                     : host + QLatin1Char('/') + channel + QLatin1Char('/') + match.captured(3)
                                           + QStringLiteral("-{utc}-{duration}.m3u8") + query;
        return fill(rewritten, start, end, now);
    }
    return std::nullopt;
}
