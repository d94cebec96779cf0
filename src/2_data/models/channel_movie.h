#pragma once
#include "2_data/models/user_model.h"

#include <QJsonObject>

#include <optional>

// One movie ("get_vod_streams"); also the stored form of movie favourites.
struct ChannelMovie
{
    std::optional<qint64> num;          // "num"
    OptString name;                     // "name"
    OptString streamType;               // "stream_type"
    OptString streamId;                 // "stream_id": "vod_id" of its details, favourite identity
    OptString streamIcon;               // "stream_icon"
    OptString rating;                   // "rating" as the panel writes it
    std::optional<double> rating5based; // "rating_5based"
    OptString added;                    // "added"
    OptString categoryId;               // "category_id"
    OptString customSid;                // "custom_sid"
    OptString directSource;             // "direct_source"
    // "container_extension": the file type the panel lists with the movie. Kept so a movie whose
    // details request yields nothing can still be played from its list entry.
    OptString containerExtension;

    static ChannelMovie fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const ChannelMovie &) const = default;
};
