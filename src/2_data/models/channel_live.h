#pragma once
#include "2_data/models/user_model.h"

#include <QJsonObject>

#include <optional>

// One live channel ("get_live_streams"); also the stored form of live favourites and recents.
struct ChannelLive
{
    std::optional<qint64> num;        // "num"
    OptString name;                   // "name"
    OptString streamType;             // "stream_type"
    OptString streamId;               // "stream_id": identity in favourites and recents
    OptString streamIcon;             // "stream_icon"
    OptString epgChannelId;           // "epg_channel_id"
    OptString added;                  // "added": Unix seconds as text
    OptString categoryId;             // "category_id"
    OptString customSid;              // "custom_sid"
    std::optional<qint64> tvArchive;  // "tv_archive": 1 when a catch-up archive is kept
    OptString directSource;           // "direct_source"
    std::optional<qint64> tvArchiveDuration; // "tv_archive_duration": days

    static ChannelLive fromJson(const QJsonObject &json);
    // Every key in table order; absent values as null, integers as numbers.
    QJsonObject toJson() const;
    bool operator==(const ChannelLive &) const = default;
};
