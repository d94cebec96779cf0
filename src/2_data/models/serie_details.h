#pragma once
#include "2_data/models/user_model.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

struct InfoSerie
{
    OptString cover, plot, cast, genre;
    OptString releaseDate;                   // "releaseDate", with a capital D
    OptString rating;
    std::optional<QStringList> backdropPath; // "backdrop_path": elements in text form

    static InfoSerie fromJson(const QJsonObject &json);
    bool operator==(const InfoSerie &) const = default;
};

struct Season
{
    OptString name;                     // "name"
    std::optional<qint64> seasonNumber; // "season_number"

    static Season fromJson(const QJsonObject &json);
    bool operator==(const Season &) const = default;
};

struct Episode
{
    OptString id;                      // "id": stream identifier and watching identity
    std::optional<qint64> episodeNum;  // "episode_num"
    OptString title;                   // "title"
    OptString containerExtension;      // "container_extension"
    OptString info;                    // "info" (text form)
    std::optional<qint64> duration;    // "duration", seconds

    static Episode fromJson(const QJsonObject &json);
    bool operator==(const Episode &) const = default;
};

// One entry of "episodes": the season key as the panel sends it and its episodes.
struct SeasonEpisodes
{
    QString season;
    QList<Episode> episodes;
    bool operator==(const SeasonEpisodes &) const = default;
};

// The reply of "get_series_info".
struct SerieDetails
{
    std::optional<QList<Season>> seasons;          // "seasons"
    std::optional<InfoSerie> info;                 // "info"
    std::optional<QList<SeasonEpisodes>> episodes; // "episodes", in the reply's order

    // Throws AppError when a part has the wrong JSON type (e.g. "episodes" as an array).
    // QJsonObject keeps its keys sorted, so "episodes" comes out in key order here;
    // decodeSerieDetails (catalogue_decode.h) keeps the reply's order.
    static SerieDetails fromJson(const QJsonObject &json);
    bool operator==(const SerieDetails &) const = default;
};
