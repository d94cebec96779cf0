#pragma once
#include "2_data/models/user_model.h"

#include <QJsonObject>

#include <optional>

struct Info
{
    OptString plot, cast, director, genre;
    OptString releasedate; // "releasedate", spelt in lower case by the panels
    OptString duration;    // as the panel writes it, e.g. "01:52:10"

    static Info fromJson(const QJsonObject &json);
    bool operator==(const Info &) const = default;
};

struct MovieData
{
    OptString streamId;           // "stream_id"
    OptString name;               // "name"
    OptString containerExtension; // "container_extension"

    static MovieData fromJson(const QJsonObject &json);
    bool operator==(const MovieData &) const = default;
};

// The reply of "get_vod_info".
struct MovieDetail
{
    std::optional<Info> info;           // "info"
    std::optional<MovieData> movieData; // "movie_data"

    // Throws AppError when "info" or "movie_data" is present, not null and not an object.
    static MovieDetail fromJson(const QJsonObject &json);
    bool operator==(const MovieDetail &) const = default;
};
