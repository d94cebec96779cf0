/*
 * Turns the panels' guide time texts into local QDateTime values. It tries, in order, Unix seconds
 * or milliseconds, the compact "YYYYMMDDhhmmss" form, and ISO 8601. parseEpgWindow combines two
 * such times into a window. decodeEpgText undoes Base64 only when the bytes form valid UTF-8.
 * programmeExtras builds the line under a title. The helpers share no state apart from the regular
 * expression, which is compiled once.
 */
#include "2_data/models/epg_helpers.h"

#include <QStringList>

#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// An empty text is not a number, so "" never reaches the Unix-time branch.
bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Callers have already checked that these positions hold digits, so toInt cannot fail.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    return text.mid(from, count).toInt();
}

// "YYYYMMDDhhmmss" (XMLTV style) as local time; whatever follows is ignored, offsets included.
std::optional<QDateTime> parseCompactDateTime(QStringView text)
{
    // "20240307210500 +0100" gives 7 March 2024 21:05:00 local time, with the offset dropped.
    // Month 13 or hour 25 makes the date or time invalid and yields none.
    if (text.size() < 14 || !allDigits(text.left(14)))
        return std::nullopt;
    const QDate date(digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2));
    const QTime time(digitsAt(text, 8, 2), digitsAt(text, 10, 2), digitsAt(text, 12, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

// ISO 8601 date and time: "2024-03-07T21:05:00", optional seconds and fraction, separators
// optional, then nothing (local time), "Z" or an offset "+01", "+0100", "+01:00" (optionally
// after one blank, as some panels write it).
std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // Captures 1 to 3 are the date, 4 and 5 hour and minute, 6 seconds, 7 the fraction (only after
    // seconds), 8 "Z", and 9 to 11 the offset's sign, hours and minutes.
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)T(\d\d):?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)? ?(?:([Zz])|([+-])(\d\d)(?::?(\d\d))?)?$)"));
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int millis = 0;
    if (m.hasCaptured(7))
        millis = (m.captured(7) + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0,
                     millis);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime result;
    if (m.hasCaptured(8)) {
        result = QDateTime(date, time, Qt::UTC);
    } else if (m.hasCaptured(9)) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int sign = m.captured(9) == u'-' ? -1 : 1;
        // For example "-0130" gives -1 * (3600 + 1800) = -5400 seconds.
        result = QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
    } else {
        result = QDateTime(date, time, Qt::LocalTime);
    }
    if (!result.isValid())
        return std::nullopt;
    // Converted so that every instant these helpers return is local.
    return result.toLocalTime();
}

} // namespace

std::optional<QDateTime> parseEpgTime(const OptText &text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    // The literal text "null" is treated as absent.
    if (trimmed.isEmpty() || trimmed == u"null")
        return std::nullopt;

    // An all-digit text of 14 or more characters is not read as milliseconds: 14 digits of
    // milliseconds would lie after the year 2286, while 14 digits are exactly the XMLTV form
    // "YYYYMMDDhhmmss" that guides use. So only up to 13 digits count as a Unix time.
    if (allDigits(trimmed) && trimmed.size() <= 13) {
        bool ok = false;
        const qint64 value = trimmed.toLongLong(&ok);
        if (ok) {
            // Ten or fewer digits are seconds, for example "1709845500"; 11 to 13 digits are
            // milliseconds, for example "1709845500000".
            const QDateTime utc = trimmed.size() <= 10 ? QDateTime::fromSecsSinceEpoch(value, Qt::UTC)
                                                       : QDateTime::fromMSecsSinceEpoch(value, Qt::UTC);
            return utc.toLocalTime();
        }
    }

    if (const auto compact = parseCompactDateTime(trimmed))
        return compact;

    // "2024-03-07 21:05:00 +0100" becomes "2024-03-07T21:05:00 +0100". Only the first blank is
    // replaced, and the regex allows the one before the offset. Texts that already hold 'T' are
    // left alone.
    if (trimmed.contains(u' ') && !trimmed.contains(u'T'))
        trimmed[trimmed.indexOf(u' ')] = u'T';
    return parseIsoDateTime(trimmed);
}

std::optional<EpgWindow> parseEpgWindow(const OptText &end, const OptText &start, const OptText &startTimestamp,
                                        const OptText &stopTimestamp)
{
    // Each end falls back on its own, so the start may come from a timestamp and the end from a
    // date-time text.
    std::optional<QDateTime> from = parseEpgTime(startTimestamp);
    if (!from)
        from = parseEpgTime(start);
    std::optional<QDateTime> to = parseEpgTime(stopTimestamp);
    if (!to)
        to = parseEpgTime(end);
    if (!from || !to)
        return std::nullopt;
    // Equal ends are kept, giving a zero-length window.
    if (*to < *from)
        std::swap(from, to);
    return EpgWindow{*from, *to};
}

QString decodeEpgText(const OptText &text)
{
    // Returns a null QString when the text is absent or empty.
    if (!text || text->isEmpty())
        return QString();
    for (const QChar c : *text)
        if (c.unicode() > 0x7f)
            return *text; // not Base64 at all
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return *text;
    // Stateless makes each call self-contained: a multi-byte sequence cut off at the end counts as
    // an error, so the original text is returned.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(*decoded);
    if (utf8.hasError())
        return *text;
    return result;
}

QString programmeExtras(const EpgModel &entry)
{
    QStringList parts;
    // The fields are read in this order, and each is trimmed. For "S1 E5", "s1 e5" and "Drama" the
    // result is "S1 E5 · Drama".
    for (const OptString *text : {&entry.episodeNum, &entry.subTitle, &entry.category}) {
        const QString part = text->value_or(QString()).trimmed();
        // Guides often repeat the episode as the sub-title.
        if (!part.isEmpty() && !parts.contains(part, Qt::CaseInsensitive))
            parts << part;
    }
    return parts.join(QStringLiteral(" · "));
}
