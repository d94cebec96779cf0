// Fast decoding of whole replies. A stream list of tens of megabytes is never held in a parser
// whole (simdjson's index of a document takes several times its size): a quick scan finds the
// list's elements, and runs of them, about 32 KB at a time, are parsed and turned into models.
// The field rules are the models' own (model_decoding.h), read from simdjson's DOM.
//
// Whatever the fast path does not settle itself (malformed JSON, a value of the wrong type, a
// top-level value that is not the expected one) is decided by the QJsonDocument path, so results
// and error texts are the same as with fromJson.

#include "2_data/models/catalogue_decode.h"

#include "2_data/models/model_decoding.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <simdjson.h>

#include <charconv>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace modeldecoding {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

thread_local bool t_usedFallback = false;

// Thrown inside the fast path when the reference path must decide.
struct NeedsReference
{
};

// ---- simdjson DOM reader ------------------------------------------------------------------------

// Only called once the element's type is known.
simdjson::dom::object asObject(const element &v)
{
    simdjson::dom::object object{};
    if (v.get(object) != simdjson::SUCCESS)
        throw NeedsReference{};
    return object;
}

simdjson::dom::array asArray(const element &v)
{
    simdjson::dom::array array{};
    if (v.get(array) != simdjson::SUCCESS)
        throw NeedsReference{};
    return array;
}

struct DomReader
{
    using Value = element;

    static JsonKind kind(const element &v)
    {
        switch (v.type()) {
        case element_type::ARRAY: return JsonKind::Array;
        case element_type::OBJECT: return JsonKind::Object;
        case element_type::INT64:
        case element_type::UINT64:
        case element_type::DOUBLE: return JsonKind::Number;
        case element_type::STRING: return JsonKind::String;
        case element_type::BOOL: return JsonKind::Bool;
        case element_type::NULL_VALUE: break;
        }
        return JsonKind::Null;
    }
    static bool boolean(const element &v) { return v.get_bool().value_unsafe(); }
    // The same double QJsonValue holds: integers converted with rounding, others as parsed.
    static double number(const element &v)
    {
        switch (v.type()) {
        case element_type::INT64: return double(v.get_int64().value_unsafe());
        case element_type::UINT64: return double(v.get_uint64().value_unsafe());
        default: return v.get_double().value_unsafe();
        }
    }
    static QString numberText(const element &v, Context &ctx, bool share)
    {
        if (share && ctx.cache && v.type() == element_type::INT64) {
            const int64_t i = v.get_int64().value_unsafe();
            if (i > -9007199254740992LL && i < 9007199254740992LL) {
                char digits[24];
                const auto result = std::to_chars(digits, digits + sizeof digits, i);
                return ctx.cache->get(std::string_view(digits, std::size_t(result.ptr - digits)));
            }
        }
        return jsonNumberText(number(v));
    }
    static QString stringText(const element &v, Context &ctx, bool share)
    {
        const std::string_view s = v.get_string().value_unsafe();
        if (s.empty())
            return QStringLiteral("");
        if (share && ctx.cache)
            return ctx.cache->get(s);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    // Rare: an object or array where text is expected. Its text is the one QJsonDocument writes.
    static QString compositeText(const element &v)
    {
        const std::string json = simdjson::to_string(v);
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json.data(), qsizetype(json.size())));
        const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        return *jsonText(value);
    }
    template <class F>
    static auto withChars(const element &v, F f)
    {
        return f(v.get_string().value_unsafe());
    }
    static qsizetype elementCount(const element &v) { return qsizetype(asArray(v).size()); }
    template <class F>
    static void forEachElement(const element &v, F f)
    {
        for (const element e : asArray(v))
            f(e);
    }
    template <class F>
    static void forEachMember(const element &v, F f)
    {
        for (const auto field : asObject(v))
            f(field.key, QString::fromUtf8(field.key.data(), qsizetype(field.key.size())), field.value);
    }
    template <class M, class F>
    static void visitFields(const element &v, F f)
    {
        for (const auto field : asObject(v)) {
            if (const auto *entry = Dispatch<M, DomReader>::find(field.key))
                f(*entry, field.value);
        }
    }
};

// ---- the reference path: QJsonDocument and fromJson ---------------------------------------------

const char *articleKind(JsonKind kind)
{
    switch (kind) {
    case JsonKind::Bool: return "a bool";
    case JsonKind::Number: return "a number";
    case JsonKind::String: return "a string";
    case JsonKind::Array: return "an array";
    case JsonKind::Object: return "an object";
    case JsonKind::Null: break;
    }
    return "null";
}

[[noreturn]] void wrongReply(JsonKind kind, const char *expected)
{
    throw AppError::typeError(QStringLiteral("the reply is %1, expected %2")
                                  .arg(QLatin1StringView(articleKind(kind)), QLatin1StringView(expected)));
}

// The body's JSON value; a format error when it is not JSON.
QJsonValue parseReference(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    // QJsonDocument holds only arrays and objects; a lone scalar ("null", 5) is still JSON.
    QJsonParseError wrappedError;
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().first();
    throw AppError::format(QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
}

template <class M>
QList<M> referenceList(const QJsonValue &root)
{
    if (root.isNull())
        return {};
    if (!root.isArray())
        wrongReply(QtReader::kind(root), "an array");
    const QJsonArray array = root.toArray();
    QList<M> list;
    list.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            throw AppError::typeError(QStringLiteral("element %1 of the reply is %2, expected an object")
                                          .arg(list.size())
                                          .arg(QLatin1StringView(articleKind(QtReader::kind(element)))));
        list.append(M::fromJson(element.toObject()));
    }
    return list;
}

template <class M>
QList<M> referenceList(const QByteArray &body)
{
    t_usedFallback = true;
    return body.isEmpty() ? QList<M>() : referenceList<M>(parseReference(body));
}

QList<EpgModel> referenceEpg(const QByteArray &body)
{
    t_usedFallback = true;
    if (body.isEmpty())
        return {};
    const QJsonValue root = parseReference(body);
    if (!root.isObject())
        return {};
    const QJsonValue listings = root.toObject().value(u"epg_listings");
    if (listings.isUndefined() || listings.isNull())
        return {};
    return referenceList<EpgModel>(listings);
}

// An object reply with none of the details' members is no details: panels answer a refused
// login with {"user_info":...} and some send lists as objects, both with status 200.
template <class M, class Has>
void requireDetailsMember(Has has)
{
    const bool any = std::apply([&](auto... fields) { return (has(fields.key) || ...); }, ModelFields<M>::list);
    if (!any)
        throw AppError::typeError(QStringLiteral("the reply is an object without any details"));
}

template <class M>
M referenceDetails(const QByteArray &body)
{
    t_usedFallback = true;
    const QJsonValue root = parseReference(body);
    if (!root.isObject())
        wrongReply(QtReader::kind(root), "an object");
    const QJsonObject object = root.toObject();
    requireDetailsMember<M>([&](std::string_view key) {
        return object.contains(QLatin1StringView(key.data(), qsizetype(key.size())));
    });
    return M::fromJson(object);
}

// ---- the scan that finds a list's elements ------------------------------------------------------


bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

const char *skipBlanks(const char *p, const char *end)
{
    while (p < end && isBlank(*p))
        ++p;
    return p;
}

// p follows an opening quote; yields the position after the closing quote.
const char *skipString(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
        if (mask == 0) {
            p += 16;
            continue;
        }
        p += __builtin_ctz(unsigned(mask));
        if (*p == '"')
            return p + 1;
        p += 2; // an escape and the character it escapes
    }
#endif
    while (p < end) {
        if (*p == '"')
            return p + 1;
        p += *p == '\\' ? 2 : 1;
    }
    throw NeedsReference{};
}

// Yields the position after the value starting at p. Only the nesting is followed here; the
// contents are checked by the parser afterwards.
const char *skipValue(const char *p, const char *end)
{
    if (p >= end)
        throw NeedsReference{};
    const char c = *p;
    if (c == '"')
        return skipString(p + 1, end);
    if (c == '{' || c == '[') {
        int depth = 0;
        while (p < end) {
            const char d = *p;
            if (d == '"') {
                p = skipString(p + 1, end);
                continue;
            }
            if (d == '{' || d == '[') {
                ++depth;
            } else if (d == '}' || d == ']') {
                if (--depth == 0)
                    return p + 1;
            }
            ++p;
        }
        throw NeedsReference{};
    }
    const char *start = p;
    while (p < end && *p != ',' && *p != ']' && *p != '}' && !isBlank(*p))
        ++p;
    if (p == start)
        throw NeedsReference{};
    return p;
}

// A run of consecutive list elements, parsed together.
struct Run
{
    const char *begin;
    const char *end;
};

constexpr std::size_t runTarget = 32 * 1024;
constexpr std::size_t sharedParserLimit = 2 * runTarget;

struct ListScan
{
    std::vector<Run> runs;
    qsizetype count{0};
};

// [p, end) must hold exactly one JSON array (blanks around it allowed).
ListScan scanList(const char *p, const char *end)
{
    ListScan scan;
    p = skipBlanks(p, end);
    if (p == end || *p != '[')
        throw NeedsReference{};
    p = skipBlanks(p + 1, end);
    if (p < end && *p == ']') {
        p = skipBlanks(p + 1, end);
        if (p != end)
            throw NeedsReference{};
        return scan;
    }
    const char *runBegin = p;
    while (true) {
        const char *elementEnd = skipValue(p, end);
        ++scan.count;
        p = skipBlanks(elementEnd, end);
        if (p == end)
            throw NeedsReference{};
        if (*p == ']') {
            scan.runs.push_back({runBegin, elementEnd});
            p = skipBlanks(p + 1, end);
            if (p != end)
                throw NeedsReference{};
            return scan;
        }
        if (*p != ',')
            throw NeedsReference{};
        p = skipBlanks(p + 1, end);
        if (std::size_t(elementEnd - runBegin) >= runTarget) {
            scan.runs.push_back({runBegin, elementEnd});
            runBegin = p;
        }
    }
}

// Parses small documents, each copied with padding into one reused buffer. Runs of list elements
// are wrapped in brackets so that they parse as one array.
class RunParser
{
public:
    RunParser() { m_buffer.reserve(runTarget * 2 + simdjson::SIMDJSON_PADDING); }

    element parse(const char *begin, const char *end, bool wrap)
    {
        const std::size_t length = std::size_t(end - begin) + (wrap ? 2 : 0);
        m_buffer.resize(length + simdjson::SIMDJSON_PADDING);
        char *out = m_buffer.data();
        if (wrap)
            *out++ = '[';
        std::memcpy(out, begin, std::size_t(end - begin));
        out += end - begin;
        if (wrap)
            *out++ = ']';
        std::memset(out, ' ', simdjson::SIMDJSON_PADDING);
        simdjson::dom::parser &parser = parserFor(length);
        element root;
        if (parser.parse(m_buffer.data(), length, false).get(root) != simdjson::SUCCESS)
            throw NeedsReference{};
        return root;
    }

private:
    // One parser per thread for the small runs; anything larger gets its own for the moment, so
    // that no thread keeps a large parser afterwards.
    simdjson::dom::parser &parserFor(std::size_t length)
    {
        static thread_local simdjson::dom::parser shared(sharedParserLimit);
        if (length <= sharedParserLimit)
            return shared;
        if (!m_large)
            m_large = std::make_unique<simdjson::dom::parser>();
        return *m_large;
    }

    std::string m_buffer;
    std::unique_ptr<simdjson::dom::parser> m_large;
};

template <class M>
QList<M> decodeScannedList(const ListScan &scan, Context &ctx)
{
    QList<M> list;
    list.reserve(scan.count);
    RunParser parser;
    for (const Run &run : scan.runs) {
        const element root = parser.parse(run.begin, run.end, true);
        for (const element item : asArray(root)) {
            if (item.type() != element_type::OBJECT)
                throw NeedsReference{};
            list.append(decodeObject<DomReader, M>(item, ctx));
        }
    }
    return list;
}

// Whole documents that are not lists of many elements (details, a "null" reply).
element parseWhole(const QByteArray &body, simdjson::dom::parser &parser)
{
    const std::size_t size = std::size_t(body.size());
    const bool padded = std::size_t(body.capacity()) >= size + simdjson::SIMDJSON_PADDING;
    element root;
    if (parser.parse(body.constData(), size, !padded).get(root) != simdjson::SUCCESS)
        throw NeedsReference{};
    return root;
}

template <class M>
QList<M> decodeList(const QByteArray &body)
{
    t_usedFallback = false;
    if (body.isEmpty())
        return {};
    try {
        const char *begin = body.constData();
        const char *end = begin + body.size();
        const char *first = skipBlanks(begin, end);
        if (first < end && *first == '[') {
            TextCache cache;
            Context ctx{&cache};
            return decodeScannedList<M>(scanList(begin, end), ctx);
        }
        // Only "null" is settled here; any other value is the reference path's error.
        if (first < end && *first == 'n') {
            simdjson::dom::parser parser;
            if (parseWhole(body, parser).is_null())
                return {};
        }
    } catch (const NeedsReference &) {
    } catch (const AppError &) {
    }
    return referenceList<M>(body);
}

template <class M>
M decodeDetails(const QByteArray &body)
{
    t_usedFallback = false;
    try {
        simdjson::dom::parser parser;
        const element root = parseWhole(body, parser);
        if (root.type() == element_type::OBJECT) {
            const simdjson::dom::object object = asObject(root);
            requireDetailsMember<M>([&](std::string_view key) { return object.at_key(key).error() == simdjson::SUCCESS; });
            Context ctx;
            return decodeObject<DomReader, M>(root, ctx);
        }
    } catch (const NeedsReference &) {
    } catch (const AppError &) {
        // Decided again by the reference path, which raises the same error.
    }
    return referenceDetails<M>(body);
}

// An object's members as spans of the body: each value is validated by the parser unless it is
// the one list that is decoded.
QList<EpgModel> decodeEpg(const QByteArray &body)
{
    t_usedFallback = false;
    if (body.isEmpty())
        return {};
    try {
        const char *p = body.constData();
        const char *end = p + body.size();
        p = skipBlanks(p, end);
        if (p == end || *p != '{') {
            // An array or a lone value: no listings, once it is known to be JSON.
            simdjson::dom::parser parser;
            parseWhole(body, parser);
            return {};
        }
        RunParser parser;
        const char *listingsBegin = nullptr;
        const char *listingsEnd = nullptr;
        p = skipBlanks(p + 1, end);
        if (p < end && *p == '}') {
            p = skipBlanks(p + 1, end);
        } else {
            while (true) {
                if (p == end || *p != '"')
                    throw NeedsReference{};
                const char *keyBegin = p + 1;
                const char *keyEnd = skipString(keyBegin, end) - 1;
                const std::string_view key(keyBegin, std::size_t(keyEnd - keyBegin));
                if (key.find('\\') != std::string_view::npos)
                    throw NeedsReference{};
                parser.parse(keyBegin - 1, keyEnd + 1, false); // checks the key's text
                p = skipBlanks(keyEnd + 1, end);
                if (p == end || *p != ':')
                    throw NeedsReference{};
                const char *valueBegin = skipBlanks(p + 1, end);
                const char *valueEnd = skipValue(valueBegin, end);
                if (key == "epg_listings") {
                    listingsBegin = valueBegin;
                    listingsEnd = valueEnd;
                } else {
                    parser.parse(valueBegin, valueEnd, false);
                }
                p = skipBlanks(valueEnd, end);
                if (p < end && *p == ',') {
                    p = skipBlanks(p + 1, end);
                    continue;
                }
                if (p < end && *p == '}') {
                    p = skipBlanks(p + 1, end);
                    break;
                }
                throw NeedsReference{};
            }
        }
        if (p != end)
            throw NeedsReference{};
        if (!listingsBegin)
            return {};
        if (*listingsBegin == '[') {
            TextCache cache;
            Context ctx{&cache};
            return decodeScannedList<EpgModel>(scanList(listingsBegin, listingsEnd), ctx);
        }
        if (parser.parse(listingsBegin, listingsEnd, false).is_null())
            return {};
    } catch (const NeedsReference &) {
    } catch (const AppError &) {
    }
    return referenceEpg(body);
}

} // namespace
} // namespace modeldecoding

QList<CategoryModel> decodeCategories(const QByteArray &body)
{
    return modeldecoding::decodeList<CategoryModel>(body);
}

QList<ChannelLive> decodeLiveChannels(const QByteArray &body)
{
    return modeldecoding::decodeList<ChannelLive>(body);
}

QList<ChannelMovie> decodeMovieChannels(const QByteArray &body)
{
    return modeldecoding::decodeList<ChannelMovie>(body);
}

QList<ChannelSerie> decodeSeriesChannels(const QByteArray &body)
{
    return modeldecoding::decodeList<ChannelSerie>(body);
}

QList<EpgModel> decodeEpgListings(const QByteArray &body)
{
    return modeldecoding::decodeEpg(body);
}

MovieDetail decodeMovieDetail(const QByteArray &body)
{
    return modeldecoding::decodeDetails<MovieDetail>(body);
}

SerieDetails decodeSerieDetails(const QByteArray &body)
{
    return modeldecoding::decodeDetails<SerieDetails>(body);
}

bool lastDecodeUsedFallback()
{
    return modeldecoding::t_usedFallback;
}
