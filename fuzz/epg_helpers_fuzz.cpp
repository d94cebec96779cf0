// The guide-time and Base64 helpers: every instant they yield is valid, windows never run
// backwards, Unix times read the same in seconds and milliseconds and with blanks around them,
// and any text survives Base64 (non-ASCII text is never taken for Base64).
#include "fuzz_common.h"

#include "2_data/models/epg_helpers.h"

#include <QStringList>

#include <cstring>

using namespace fuzz;

namespace {

OptText field(const QStringList &fields, qsizetype i)
{
    // An empty field stands for an absent value, so both are exercised.
    return i < fields.size() && !fields[i].isEmpty() ? OptText(fields[i]) : std::nullopt;
}

void checkTime(const OptText &text)
{
    const std::optional<QDateTime> parsed = parseEpgTime(text);
    check(!parsed || parsed->isValid(), "invalid instant", text.value_or(QString()));
    if (text)
        check(parseEpgTime(QStringLiteral(" \t") + *text + QStringLiteral("\n ")) == parsed, "blanks matter",
              *text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(bytes(data, size));
    checkTime(text);

    const QStringList fields = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < 4; ++i)
        checkTime(field(fields, i));
    const std::optional<EpgWindow> window =
        parseEpgWindow(field(fields, 0), field(fields, 1), field(fields, 2), field(fields, 3));
    if (window)
        check(window->start <= window->end, "window runs backwards", text);

    // Unix seconds (up to 10 digits) and the same instant in milliseconds (11 to 13 digits).
    if (size >= sizeof(quint64)) {
        quint64 raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        const qint64 seconds = qint64(raw % 10000000000ull);
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        check(parseEpgTime(QString::number(seconds)) == instant, "seconds", QString::number(seconds));
        if (seconds >= 10000000)
            check(parseEpgTime(QString::number(seconds * 1000 + 999)) == instant.addMSecs(999), "milliseconds",
                  QString::number(seconds));
    }

    // A title goes through Base64 and back unchanged (the decoder drops a leading byte-order mark).
    const QString expected = text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    check(decodeEpgText(QString::fromLatin1(text.toUtf8().toBase64())) == expected, "Base64 round trip", text);
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() <= 0x7f;
    if (!ascii)
        check(decodeEpgText(text) == text, "non-ASCII text changed", text);
    return 0;
}
