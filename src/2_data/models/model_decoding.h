#pragma once
// The decoding rules of the catalogue models, written once and used by two readers: QJsonValue
// (fromJson, for stored entries and small replies) and simdjson's DOM (the fast reply decoders).
// A model lists its fields once (ModelFields below); the kind of each field follows from the
// member's type:
//   OptString                        text: absent or null is absent, anything else its text form
//   std::optional<qint64>            integer: the text form parsed as a decimal integer
//   qint64                           integer with default 0
//   std::optional<double>            real: the text form parsed as a decimal number
//   std::optional<Model>             nested object: must be an object when present and not null
//   std::optional<QList<Model>>      list of objects: must be an array when present and not null
//   std::optional<QStringList>       list of texts
//   std::optional<QList<SeasonEpisodes>>  object of season key -> list of episodes
// Internal to the models; not for other callers.

#include "1_foundation/app_error.h"
#include "2_data/models/category_model.h"
#include "2_data/models/channel_live.h"
#include "2_data/models/channel_movie.h"
#include "2_data/models/channel_serie.h"
#include "2_data/models/epg_model.h"
#include "2_data/models/movie_detail.h"
#include "2_data/models/serie_details.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace modeldecoding {

enum class JsonKind { Null, Bool, Number, String, Array, Object };

const char *kindName(JsonKind kind);
[[noreturn]] void wrongType(std::string_view key, JsonKind kind, const char *expected);
[[noreturn]] void wrongElementType(std::string_view key, qsizetype index, JsonKind kind, const char *expected);

// Decimal integer of a text: ASCII blanks around it, an optional sign, digits only, 64 bits.
std::optional<qint64> parseInteger(std::string_view text);
std::optional<qint64> parseInteger(QStringView text);
// Decimal number of a text: blanks, sign, digits with an optional fraction and exponent; finite.
std::optional<double> parseReal(std::string_view text);
std::optional<double> parseReal(QStringView text);

// The integer that the text form of a JSON number parses to.
inline std::optional<qint64> integerOfNumber(double d)
{
    if (std::trunc(d) == d && std::fabs(d) < 9.007199254740992e15)
        return qint64(d);
    return parseInteger(QStringView(jsonNumberText(d)));
}

// The real that the text form of a JSON number parses to: the number itself, when finite.
inline std::optional<double> realOfNumber(double d)
{
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Shares repeated short texts (category ids, stream kinds, extensions) between the models of one
// decode, through QString's implicit sharing.
class TextCache
{
public:
    QString get(std::string_view utf8);

private:
    static constexpr std::size_t maxLength = 22;
    static constexpr std::size_t slotCount = 1024;
    static constexpr std::size_t maxEntries = slotCount * 3 / 4;
    struct Slot
    {
        quint8 length{0xff}; // 0xff: empty slot
        char bytes[maxLength];
        QString text;
    };
    std::array<Slot, slotCount> m_slots;
    std::size_t m_entries{0};
};

struct Context
{
    TextCache *cache{nullptr};
};

// Per object being decoded: the value of a fallback key until the object's end.
struct Scratch
{
    OptString fallback;
};

enum FieldFlag { plain = 0, shared = 1, fallback = 2 };

template <auto Member, int Flags = plain>
struct Field
{
    std::string_view key;
};

template <auto Member, int Flags>
constexpr auto memberOf(Field<Member, Flags>)
{
    return Member;
}

template <class T>
struct ModelFields;

// ---- the rules, written once over a reader A ----------------------------------------------------
// A reader provides: Value, kind(v), number(v), text of a string (stringText), the text of an array
// or object (compositeText), the digits of a string for parsing (withChars), elements and members.

template <class A>
OptString textRule(const typename A::Value &v, Context &ctx, bool share)
{
    switch (A::kind(v)) {
    case JsonKind::Null:
        return std::nullopt;
    case JsonKind::Bool:
        return A::boolean(v) ? QStringLiteral("true") : QStringLiteral("false");
    case JsonKind::Number:
        return A::numberText(v, ctx, share);
    case JsonKind::String:
        return A::stringText(v, ctx, share);
    case JsonKind::Array:
    case JsonKind::Object:
        return A::compositeText(v);
    }
    return std::nullopt;
}

// A numeric field: a JSON number converted, a string parsed; null, booleans and JSON texts
// never parse as numbers, so they are absent.
template <class A, class FromNumber, class FromText>
auto numberRule(const typename A::Value &v, FromNumber fromNumber, FromText fromText) -> decltype(fromNumber(0.0))
{
    switch (A::kind(v)) {
    case JsonKind::Number:
        return fromNumber(A::number(v));
    case JsonKind::String:
        return A::withChars(v, fromText);
    default:
        return std::nullopt;
    }
}

template <class A>
std::optional<qint64> integerRule(const typename A::Value &v)
{
    return numberRule<A>(v, integerOfNumber, [](auto chars) { return parseInteger(chars); });
}

template <class A>
std::optional<double> realRule(const typename A::Value &v)
{
    return numberRule<A>(v, realOfNumber, [](auto chars) { return parseReal(chars); });
}

template <class T>
concept Model = requires { ModelFields<T>::list; };

template <class A, class M>
M decodeObject(const typename A::Value &object, Context &ctx);

template <class A>
void decodeInto(OptString &out, const typename A::Value &v, Context &ctx, std::string_view, int flags)
{
    out = textRule<A>(v, ctx, flags & shared);
}

template <class A>
void decodeInto(std::optional<qint64> &out, const typename A::Value &v, Context &, std::string_view, int)
{
    out = integerRule<A>(v);
}

template <class A>
void decodeInto(qint64 &out, const typename A::Value &v, Context &, std::string_view, int)
{
    out = integerRule<A>(v).value_or(0);
}

template <class A>
void decodeInto(std::optional<double> &out, const typename A::Value &v, Context &, std::string_view, int)
{
    out = realRule<A>(v);
}

template <class A, Model T>
void decodeInto(std::optional<T> &out, const typename A::Value &v, Context &ctx, std::string_view key, int)
{
    const JsonKind kind = A::kind(v);
    if (kind == JsonKind::Null)
        out.reset();
    else if (kind == JsonKind::Object)
        out = decodeObject<A, T>(v, ctx);
    else
        wrongType(key, kind, "an object");
}

template <class A, Model T>
void decodeInto(std::optional<QList<T>> &out, const typename A::Value &v, Context &ctx, std::string_view key, int)
{
    const JsonKind kind = A::kind(v);
    if (kind == JsonKind::Null) {
        out.reset();
        return;
    }
    if (kind != JsonKind::Array)
        wrongType(key, kind, "an array");
    QList<T> list;
    list.reserve(A::elementCount(v));
    A::forEachElement(v, [&](const typename A::Value &element) {
        const JsonKind elementKind = A::kind(element);
        if (elementKind != JsonKind::Object)
            wrongElementType(key, list.size(), elementKind, "an object");
        list.append(decodeObject<A, T>(element, ctx));
    });
    out = std::move(list);
}

template <class A>
void decodeInto(std::optional<QStringList> &out, const typename A::Value &v, Context &ctx, std::string_view key, int)
{
    const JsonKind kind = A::kind(v);
    if (kind == JsonKind::Null) {
        out.reset();
        return;
    }
    if (kind != JsonKind::Array)
        wrongType(key, kind, "an array");
    QStringList list;
    list.reserve(A::elementCount(v));
    // A null element reads as the word null, as the account model's lists do.
    A::forEachElement(v, [&](const typename A::Value &element) {
        list.append(textRule<A>(element, ctx, false).value_or(QStringLiteral("null")));
    });
    out = std::move(list);
}

template <class A>
void decodeInto(std::optional<QList<SeasonEpisodes>> &out, const typename A::Value &v, Context &ctx,
                std::string_view key, int)
{
    const JsonKind kind = A::kind(v);
    if (kind == JsonKind::Null) {
        out.reset();
        return;
    }
    if (kind != JsonKind::Object)
        wrongType(key, kind, "an object");
    QList<SeasonEpisodes> seasons;
    A::forEachMember(v, [&](std::string_view, QString season, const typename A::Value &episodes) {
        std::optional<QList<Episode>> list;
        decodeInto<A>(list, episodes, ctx, key, plain);
        // A season whose list is null keeps its key with no episodes.
        seasons.append(SeasonEpisodes{std::move(season), list.value_or(QList<Episode>())});
    });
    out = std::move(seasons);
}

template <class M, class A, auto Member, int Flags>
void decodeField(M &model, const typename A::Value &v, Context &ctx, Scratch &scratch, std::string_view key)
{
    if constexpr (Flags & fallback)
        decodeInto<A>(scratch.fallback, v, ctx, key, Flags);
    else
        decodeInto<A>(model.*Member, v, ctx, key, Flags);
}

// A fallback key fills its member only when the member's own key gave nothing.
template <class M>
void finishObject(M &model, Scratch &scratch)
{
    if constexpr (std::is_same_v<M, EpgModel>) {
        if (!model.stopTimestamp)
            model.stopTimestamp = std::move(scratch.fallback);
    } else {
        Q_UNUSED(model);
        Q_UNUSED(scratch);
    }
}

template <class M, class A>
struct Dispatch
{
    using Fn = void (*)(M &, const typename A::Value &, Context &, Scratch &, std::string_view);
    struct Entry
    {
        std::string_view key;
        Fn decode;
    };

    template <auto Member, int Flags>
    static constexpr Entry entry(Field<Member, Flags> field)
    {
        return Entry{field.key, &decodeField<M, A, Member, Flags>};
    }

    static constexpr auto table = std::apply(
        [](auto... fields) { return std::array<Entry, sizeof...(fields)>{entry(fields)...}; },
        ModelFields<M>::list);

    static const Entry *find(std::string_view key)
    {
        if (key.empty())
            return nullptr;
        for (const Entry &e : table) {
            if (e.key.size() == key.size() && e.key.back() == key.back() &&
                std::memcmp(e.key.data(), key.data(), key.size()) == 0)
                return &e;
        }
        return nullptr;
    }
};

// Members are visited in the object's order; a key met twice counts the last time, like QJsonObject.
template <class A, class M>
M decodeObject(const typename A::Value &object, Context &ctx)
{
    M model;
    Scratch scratch;
    A::template visitFields<M>(object, [&](const auto &entry, const typename A::Value &value) {
        entry.decode(model, value, ctx, scratch, entry.key);
    });
    finishObject(model, scratch);
    return model;
}

// ---- QJsonValue reader --------------------------------------------------------------------------

struct QtReader
{
    using Value = QJsonValue;

    static JsonKind kind(const QJsonValue &v)
    {
        switch (v.type()) {
        case QJsonValue::Bool: return JsonKind::Bool;
        case QJsonValue::Double: return JsonKind::Number;
        case QJsonValue::String: return JsonKind::String;
        case QJsonValue::Array: return JsonKind::Array;
        case QJsonValue::Object: return JsonKind::Object;
        default: return JsonKind::Null;
        }
    }
    static bool boolean(const QJsonValue &v) { return v.toBool(); }
    static double number(const QJsonValue &v) { return v.toDouble(); }
    static QString numberText(const QJsonValue &v, Context &, bool) { return jsonNumberText(v.toDouble()); }
    static QString stringText(const QJsonValue &v, Context &, bool) { return v.toString(); }
    static QString compositeText(const QJsonValue &v) { return *jsonText(v); }
    template <class F>
    static auto withChars(const QJsonValue &v, F f)
    {
        const QString s = v.toString();
        return f(QStringView(s));
    }
    static qsizetype elementCount(const QJsonValue &v) { return v.toArray().size(); }
    template <class F>
    static void forEachElement(const QJsonValue &v, F f)
    {
        const QJsonArray array = v.toArray();
        for (const QJsonValue &element : array)
            f(element);
    }
    template <class F>
    static void forEachMember(const QJsonValue &v, F f)
    {
        const QJsonObject object = v.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            f(std::string_view(), it.key(), it.value());
    }
    // Looks each known key up: QJsonObject has already settled duplicates.
    template <class M, class F>
    static void visitFields(const QJsonValue &v, F f)
    {
        visitFields<M>(v.toObject(), f);
    }
    template <class M, class F>
    static void visitFields(const QJsonObject &object, F f)
    {
        for (const auto &entry : Dispatch<M, QtReader>::table) {
            const QJsonValue value =
                object.value(QLatin1StringView(entry.key.data(), qsizetype(entry.key.size())));
            if (!value.isUndefined())
                f(entry, value);
        }
    }
};

template <class M>
M fromQtObject(const QJsonObject &json)
{
    Context ctx;
    M model;
    Scratch scratch;
    QtReader::visitFields<M>(json, [&](const auto &entry, const QJsonValue &value) {
        entry.decode(model, value, ctx, scratch, entry.key);
    });
    finishObject(model, scratch);
    return model;
}

// ---- field tables -------------------------------------------------------------------------------

template <>
struct ModelFields<CategoryModel>
{
    static constexpr auto list = std::tuple{
        Field<&CategoryModel::categoryId>{"category_id"},
        Field<&CategoryModel::categoryName>{"category_name"},
        Field<&CategoryModel::parentId>{"parent_id"},
    };
};

template <>
struct ModelFields<ChannelLive>
{
    static constexpr auto list = std::tuple{
        Field<&ChannelLive::num>{"num"},
        Field<&ChannelLive::name>{"name"},
        Field<&ChannelLive::streamType, shared>{"stream_type"},
        Field<&ChannelLive::streamId>{"stream_id"},
        Field<&ChannelLive::streamIcon>{"stream_icon"},
        Field<&ChannelLive::epgChannelId>{"epg_channel_id"},
        Field<&ChannelLive::added>{"added"},
        Field<&ChannelLive::categoryId, shared>{"category_id"},
        Field<&ChannelLive::customSid, shared>{"custom_sid"},
        Field<&ChannelLive::tvArchive>{"tv_archive"},
        Field<&ChannelLive::directSource, shared>{"direct_source"},
        Field<&ChannelLive::tvArchiveDuration>{"tv_archive_duration"},
    };
};

template <>
struct ModelFields<ChannelMovie>
{
    static constexpr auto list = std::tuple{
        Field<&ChannelMovie::num>{"num"},
        Field<&ChannelMovie::name>{"name"},
        Field<&ChannelMovie::streamType, shared>{"stream_type"},
        Field<&ChannelMovie::streamId>{"stream_id"},
        Field<&ChannelMovie::streamIcon>{"stream_icon"},
        Field<&ChannelMovie::rating, shared>{"rating"},
        Field<&ChannelMovie::rating5based>{"rating_5based"},
        Field<&ChannelMovie::added>{"added"},
        Field<&ChannelMovie::categoryId, shared>{"category_id"},
        Field<&ChannelMovie::customSid, shared>{"custom_sid"},
        Field<&ChannelMovie::directSource, shared>{"direct_source"},
        Field<&ChannelMovie::containerExtension, shared>{"container_extension"},
    };
};

template <>
struct ModelFields<ChannelSerie>
{
    static constexpr auto list = std::tuple{
        Field<&ChannelSerie::num>{"num"},
        Field<&ChannelSerie::name>{"name"},
        Field<&ChannelSerie::seriesId>{"series_id"},
        Field<&ChannelSerie::cover>{"cover"},
        Field<&ChannelSerie::plot>{"plot"},
        Field<&ChannelSerie::rating, shared>{"rating"},
        Field<&ChannelSerie::rating5based, shared>{"rating_5based"},
        Field<&ChannelSerie::categoryId, shared>{"category_id"},
    };
};

template <>
struct ModelFields<Info>
{
    static constexpr auto list = std::tuple{
        Field<&Info::plot>{"plot"},         Field<&Info::cast>{"cast"},
        Field<&Info::director>{"director"}, Field<&Info::genre>{"genre"},
        Field<&Info::releasedate>{"releasedate"}, Field<&Info::duration>{"duration"},
    };
};

template <>
struct ModelFields<MovieData>
{
    static constexpr auto list = std::tuple{
        Field<&MovieData::streamId>{"stream_id"},
        Field<&MovieData::name>{"name"},
        Field<&MovieData::containerExtension>{"container_extension"},
    };
};

template <>
struct ModelFields<MovieDetail>
{
    static constexpr auto list = std::tuple{
        Field<&MovieDetail::info>{"info"},
        Field<&MovieDetail::movieData>{"movie_data"},
    };
};

template <>
struct ModelFields<InfoSerie>
{
    static constexpr auto list = std::tuple{
        Field<&InfoSerie::cover>{"cover"},   Field<&InfoSerie::plot>{"plot"},
        Field<&InfoSerie::cast>{"cast"},     Field<&InfoSerie::genre>{"genre"},
        Field<&InfoSerie::releaseDate>{"releaseDate"}, Field<&InfoSerie::rating>{"rating"},
        Field<&InfoSerie::backdropPath>{"backdrop_path"},
    };
};

template <>
struct ModelFields<Season>
{
    static constexpr auto list = std::tuple{
        Field<&Season::name>{"name"},
        Field<&Season::seasonNumber>{"season_number"},
    };
};

template <>
struct ModelFields<Episode>
{
    static constexpr auto list = std::tuple{
        Field<&Episode::id>{"id"},
        Field<&Episode::episodeNum>{"episode_num"},
        Field<&Episode::title>{"title"},
        Field<&Episode::containerExtension, shared>{"container_extension"},
        Field<&Episode::info>{"info"},
        Field<&Episode::duration>{"duration"},
    };
};

template <>
struct ModelFields<SerieDetails>
{
    static constexpr auto list = std::tuple{
        Field<&SerieDetails::seasons>{"seasons"},
        Field<&SerieDetails::info>{"info"},
        Field<&SerieDetails::episodes>{"episodes"},
    };
};

template <>
struct ModelFields<EpgModel>
{
    static constexpr auto list = std::tuple{
        Field<&EpgModel::title>{"title"},
        Field<&EpgModel::start>{"start"},
        Field<&EpgModel::end>{"end"},
        Field<&EpgModel::description>{"description"},
        Field<&EpgModel::startTimestamp>{"start_timestamp"},
        Field<&EpgModel::stopTimestamp>{"stop_timestamp"},
        Field<&EpgModel::stopTimestamp, fallback>{"end_timestamp"},
    };
};

} // namespace modeldecoding
