#pragma once
#include "2_data/models/user_model.h"

#include <QJsonObject>

// One series ("get_series"); also the stored form of series favourites. "num" and
// "rating_5based" stay text here, unlike the other two stream classes.
struct ChannelSerie
{
    OptString num;          // "num"
    OptString name;         // "name"
    OptString seriesId;     // "series_id": "series_id" of its details, favourite identity
    OptString cover;        // "cover"
    OptString plot;         // "plot"
    OptString rating;       // "rating"
    OptString rating5based; // "rating_5based"
    OptString categoryId;   // "category_id"

    static ChannelSerie fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const ChannelSerie &) const = default;
};
