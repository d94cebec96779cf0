/*
 * Shared decoding helpers: error messages that name the JSON kind found, strict integer and real
 * parsing over raw UTF-8 bytes or UTF-16 text, and a bounded cache that turns short UTF-8 texts
 * into QStrings. Each model's fromJson is delegated to fromQtObject. Each toJson walks the model's
 * ModelFields<M>::list table through the encode overloads. WatchingModel is the exception and
 * writes its keys by hand.
 */
#include "2_data/models/model_decoding.h"
#include "2_data/models/watching_model.h"

#include <charconv>
#include <string>

namespace modeldecoding {

// Null leaves the switch through the final return, so any value outside the listed cases also
// reads as "null".
const char *kindName(JsonKind kind)
{
    switch (kind) {
    case JsonKind::Bool: return "bool";
    case JsonKind::Number: return "number";
    case JsonKind::String: return "string";
    case JsonKind::Array: return "array";
    case JsonKind::Object: return "object";
    case JsonKind::Null: break;
    }
    return "null";
}

// For key "num", kind String and expected "number", the message reads: "num" is string, expected
// number.
void wrongType(std::string_view key, JsonKind kind, const char *expected)
{
    throw AppError::typeError(QStringLiteral("\"%1\" is %2, expected %3")
                                  .arg(QLatin1StringView(key.data(), qsizetype(key.size())),
                                       QLatin1StringView(kindName(kind)), QLatin1StringView(expected)));
}

// The first arg fills %1 with the index, and the second fills the remaining %2 to %4, giving for
// example: element 3 of "episodes" is bool, expected object.
void wrongElementType(std::string_view key, qsizetype index, JsonKind kind, const char *expected)
{
    throw AppError::typeError(QStringLiteral("element %1 of \"%2\" is %3, expected %4")
                                  .arg(index)
                                  .arg(QLatin1StringView(key.data(), qsizetype(key.size())),
                                       QLatin1StringView(kindName(kind)), QLatin1StringView(expected)));
}

namespace {

// Templated so the same helpers serve char (std::string_view) and char16_t (QStringView::utf16).
// Besides JSON's blanks it also accepts form feed and vertical tab.
template <class Ch>
bool isBlank(Ch c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Narrows the range in place through the references; an all-blank range ends with begin == end.
template <class Ch>
void trim(const Ch *&begin, const Ch *&end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
}

template <class Ch>
bool isDigit(Ch c)
{
    return c >= '0' && c <= '9';
}

// Accepts outer blanks, at most one sign, then decimal digits only. No inner blanks, fraction or
// exponent are allowed, so "12.0" yields none.
template <class Ch>
std::optional<qint64> parseIntegerChars(const Ch *begin, const Ch *end)
{
    trim(begin, end);
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-'))
        negative = *begin++ == '-';
    // An empty text, a blank text or a lone sign has no digits and yields none.
    if (begin == end)
        return std::nullopt;
    // Accumulate negatively so that the most negative value fits.
    qint64 value = 0;
    for (; begin < end; ++begin) {
        if (!isDigit(*begin))
            return std::nullopt;
        const int digit = int(*begin - '0');
        // value is never positive here, so this checks value * 10 - digit >= min before computing
        // it. Integer division truncates toward zero, which makes the bound exact.
        // "-9223372036854775808" reaches min and is kept, while "9223372036854775808" also reaches
        // min but is refused below because it cannot be negated.
        if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == std::numeric_limits<qint64>::min())
            return std::nullopt;
        value = -value;
    }
    return value;
}

// Looser than JSON: a leading '+', leading zeros, ".5" and "5." all pass, since the digits before
// and after the point are counted together. An exponent needs at least one digit, so "1e" yields
// none.
template <class Ch>
std::optional<double> parseRealChars(const Ch *begin, const Ch *end)
{
    trim(begin, end);
    // Check the whole grammar first: from_chars alone would also take "inf", "nan" and hex forms.
    const Ch *p = begin;
    const bool plus = p < end && *p == '+';
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    const Ch *digitsStart = p;
    while (p < end && isDigit(*p))
        ++p;
    qsizetype mantissaDigits = p - digitsStart;
    if (p < end && *p == '.') {
        const Ch *fraction = ++p;
        while (p < end && isDigit(*p))
            ++p;
        mantissaDigits += p - fraction;
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        const Ch *exponent = p;
        while (p < end && isDigit(*p))
            ++p;
        if (p == exponent)
            return std::nullopt;
    }
    if (p != end)
        return std::nullopt;

    // std::from_chars does not take a leading '+', so the sign is skipped once the grammar has
    // passed.
    if (plus)
        ++begin;
    // from_chars works only on char. After the grammar check every unit is an ASCII digit, sign,
    // point or 'e', so narrowing loses nothing.
    std::string ascii(std::size_t(end - begin), '\0');
    for (std::size_t i = 0; i < ascii.size(); ++i)
        ascii[i] = char(begin[i]);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // Refuses anything from_chars reports as out of range, such as "1e999", and any non-finite
    // result.
    if (ec != std::errc() || ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<qint64> parseInteger(std::string_view text)
{
    return parseIntegerChars(text.data(), text.data() + text.size());
}

std::optional<qint64> parseInteger(QStringView text)
{
    return parseIntegerChars(text.utf16(), text.utf16() + text.size());
}

std::optional<double> parseReal(std::string_view text)
{
    return parseRealChars(text.data(), text.data() + text.size());
}

std::optional<double> parseReal(QStringView text)
{
    return parseRealChars(text.utf16(), text.utf16() + text.size());
}

// Interns short texts. An FNV-1a hash picks the start slot, then linear probing follows. A length
// of 0xff marks an unused slot. Once maxEntries texts are stored, new texts are still converted
// but no longer kept. A full probe with no match also converts without caching.
QString TextCache::get(std::string_view utf8)
{
    // QStringLiteral("") gives an empty but non-null QString, unlike QString().
    if (utf8.empty())
        return QStringLiteral("");
    if (utf8.size() > maxLength)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    std::size_t hash = 2166136261u;
    for (const char c : utf8)
        hash = (hash ^ quint8(c)) * 16777619u;
    for (std::size_t i = 0; i < slotCount; ++i) {
        Slot &slot = m_slots[(hash + i) % slotCount];
        if (slot.length == 0xff) {
            QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
            if (m_entries < maxEntries) {
                slot.length = quint8(utf8.size());
                std::memcpy(slot.bytes, utf8.data(), utf8.size());
                slot.text = text;
                ++m_entries;
            }
            return text;
        }
        // A hit needs both the same length and the same bytes, so hash collisions are resolved by
        // comparison.
        if (slot.length == utf8.size() && std::memcmp(slot.bytes, utf8.data(), utf8.size()) == 0)
            return slot.text;
    }
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

namespace {

// There is one overload per field type that the tables use; toJsonObject picks one by the member's
// type.
QJsonValue encode(const OptString &v) { return jsonOrNull(v); }
QJsonValue encode(const std::optional<qint64> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }
QJsonValue encode(qint64 v) { return QJsonValue(v); }
QJsonValue encode(const std::optional<double> &v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

// Every key of the model's table with its value; absent values as null, numbers as numbers.
template <class M>
QJsonObject toJsonObject(const M &model)
{
    QJsonObject json;
    std::apply(
        [&](auto... fields) {
            (
                [&](auto field) {
                    json.insert(QLatin1StringView(field.key.data(), qsizetype(field.key.size())),
                                encode(model.*memberOf(field)));
                }(fields),
                ...);
        },
        ModelFields<M>::list);
    return json;
}

} // namespace

} // namespace modeldecoding

using modeldecoding::fromQtObject;
using modeldecoding::toJsonObject;

// Only the list models have a toJson here; the detail and guide types are decoded only.
CategoryModel CategoryModel::fromJson(const QJsonObject &json) { return fromQtObject<CategoryModel>(json); }
QJsonObject CategoryModel::toJson() const { return toJsonObject(*this); }
ChannelLive ChannelLive::fromJson(const QJsonObject &json) { return fromQtObject<ChannelLive>(json); }
QJsonObject ChannelLive::toJson() const { return toJsonObject(*this); }
ChannelMovie ChannelMovie::fromJson(const QJsonObject &json) { return fromQtObject<ChannelMovie>(json); }
QJsonObject ChannelMovie::toJson() const { return toJsonObject(*this); }
ChannelSerie ChannelSerie::fromJson(const QJsonObject &json) { return fromQtObject<ChannelSerie>(json); }
QJsonObject ChannelSerie::toJson() const { return toJsonObject(*this); }
Info Info::fromJson(const QJsonObject &json) { return fromQtObject<Info>(json); }
MovieData MovieData::fromJson(const QJsonObject &json) { return fromQtObject<MovieData>(json); }
MovieDetail MovieDetail::fromJson(const QJsonObject &json) { return fromQtObject<MovieDetail>(json); }
InfoSerie InfoSerie::fromJson(const QJsonObject &json) { return fromQtObject<InfoSerie>(json); }
Season Season::fromJson(const QJsonObject &json) { return fromQtObject<Season>(json); }
Episode Episode::fromJson(const QJsonObject &json) { return fromQtObject<Episode>(json); }
SerieDetails SerieDetails::fromJson(const QJsonObject &json) { return fromQtObject<SerieDetails>(json); }
EpgModel EpgModel::fromJson(const QJsonObject &json) { return fromQtObject<EpgModel>(json); }

// Written by hand with camelCase keys rather than through a field table.
QJsonObject WatchingModel::toJson() const
{
    QJsonObject json;
    json.insert(u"streamId", streamId);
    json.insert(u"image", image);
    json.insert(u"title", title);
    json.insert(u"sliderValue", sliderValue);
    json.insert(u"stream", stream);
    json.insert(u"durationStrm", durationStrm);
    return json;
}
