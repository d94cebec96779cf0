// The list decoders (categories, the three stream lists, guide listings) against their
// contract: exactly what QJsonDocument plus each model's fromJson yields, failing alike.
#include "fuzz_common.h"

#include "2_data/models/catalogue_decode.h"

using namespace fuzz;

namespace {

// A JSON list as the decoders read it: null is empty; anything but an array of objects is a
// type error.
template <class M>
Outcome<QList<M>> expectedFromJson(const QJsonValue &root)
{
    if (root.isNull())
        return {QList<M>{}, {}};
    if (!root.isArray())
        return {std::nullopt, QStringLiteral("TypeError")};
    QList<M> list;
    for (const QJsonValue &element : root.toArray()) {
        if (!element.isObject())
            return {std::nullopt, QStringLiteral("TypeError")};
        list.append(M::fromJson(element.toObject()));
    }
    return {list, {}};
}

// Stream lists: an empty body is an empty list; no JSON is a format error.
template <class M>
Outcome<QList<M>> expectedList(const QByteArray &body)
{
    if (body.isEmpty())
        return {QList<M>{}, {}};
    const std::optional<QJsonValue> root = referenceJson(body);
    if (!root)
        return {std::nullopt, QStringLiteral("FormatException")};
    return expectedFromJson<M>(*root);
}

// Guides: "epg_listings" of an object, when present, is read like a list; any other JSON value
// has no listings.
Outcome<QList<EpgModel>> expectedEpg(const QByteArray &body)
{
    if (body.isEmpty())
        return {QList<EpgModel>{}, {}};
    const std::optional<QJsonValue> root = referenceJson(body);
    if (!root)
        return {std::nullopt, QStringLiteral("FormatException")};
    const QJsonValue listings = root->toObject().value(u"epg_listings");
    if (!root->isObject() || listings.isUndefined())
        return {QList<EpgModel>{}, {}};
    return expectedFromJson<EpgModel>(listings);
}

template <class T>
void compare(const char *what, const Outcome<T> &got, const Outcome<T> &expected)
{
    check(got.errorKind == expected.errorKind, what,
          QStringLiteral("raised \"%1\", expected \"%2\"").arg(got.errorKind, expected.errorKind));
    check(got.value == expected.value, what, QStringLiteral("decoded a different list"));
}

template <class M>
void decodeBoth(const char *what, const QByteArray &body, QList<M> (*decode)(const QByteArray &))
{
    compare(what, outcomeOf<QList<M>>([&] { return decode(body); }), expectedList<M>(body));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = bytes(data, size);
    decodeBoth("categories", body, &decodeCategories);
    decodeBoth("live channels", body, &decodeLiveChannels);
    decodeBoth("movie channels", body, &decodeMovieChannels);
    decodeBoth("series channels", body, &decodeSeriesChannels);
    compare("guide listings", outcomeOf<QList<EpgModel>>([&] { return decodeEpgListings(body); }), expectedEpg(body));
    return 0;
}
