// The details decoders against their contract: a JSON object holding at least one of the
// model's members, read as the model's fromJson reads it; anything else fails alike.
#include "fuzz_common.h"

#include "2_data/models/catalogue_decode.h"

#include <QMap>

using namespace fuzz;

namespace {

template <class M>
Outcome<M> expectedDetails(const QByteArray &body, std::initializer_list<const char *> members)
{
    const std::optional<QJsonValue> root = referenceJson(body);
    if (!root)
        return {std::nullopt, QStringLiteral("FormatException")};
    if (!root->isObject())
        return {std::nullopt, QStringLiteral("TypeError")};
    const QJsonObject object = root->toObject();
    bool any = false;
    for (const char *member : members)
        any = any || object.contains(QLatin1StringView(member));
    if (!any)
        return {std::nullopt, QStringLiteral("TypeError")};
    return outcomeOf<M>([&] { return M::fromJson(object); });
}

// fromJson reads "episodes" through QJsonObject, in key order with the last of repeated keys;
// the fast decoder keeps the reply's order. Compared by season key, the last one winning.
QMap<QString, QList<Episode>> bySeason(const SerieDetails &details)
{
    QMap<QString, QList<Episode>> seasons;
    for (const SeasonEpisodes &season : details.episodes.value_or(QList<SeasonEpisodes>{}))
        seasons.insert(season.season, season.episodes);
    return seasons;
}

template <class M, class Same>
void compare(const char *what, const Outcome<M> &got, const Outcome<M> &expected, Same same)
{
    check(got.errorKind == expected.errorKind, what,
          QStringLiteral("raised \"%1\", expected \"%2\"").arg(got.errorKind, expected.errorKind));
    check(got.value.has_value() == expected.value.has_value(), what);
    check(!got.value || same(*got.value, *expected.value), what, QStringLiteral("decoded different details"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = bytes(data, size);
    compare("movie details", outcomeOf<MovieDetail>([&] { return decodeMovieDetail(body); }),
            expectedDetails<MovieDetail>(body, {"info", "movie_data"}),
            [](const MovieDetail &a, const MovieDetail &b) { return a == b; });
    compare("series details", outcomeOf<SerieDetails>([&] { return decodeSerieDetails(body); }),
            expectedDetails<SerieDetails>(body, {"seasons", "info", "episodes"}),
            [](const SerieDetails &a, const SerieDetails &b) {
                return a.seasons == b.seasons && a.info == b.info && a.episodes.has_value() == b.episodes.has_value()
                    && bySeason(a) == bySeason(b);
            });
    return 0;
}
