#pragma once
#include "2_data/models/channel_serie.h"
#include "2_data/models/serie_details.h"

#include <QList>
#include <QString>

#include <optional>

// A plain playlist lists one entry per episode ("Dark S01E03"); the series screens want one item
// per series with its seasons and episodes. The episodes of a series are the entries of one group
// whose names are the same once their episode code is taken off.
class PlaylistSeries
{
public:
    PlaylistSeries() = delete;

    // What an entry's name says: the series name, and the season and episode when it carries a
    // code ("S01E02", "S1 E2", "s01.e02", "1x02").
    struct Code
    {
        QString series;
        std::optional<int> season;
        std::optional<int> episode;
        bool operator==(const Code &) const = default;
    };
    static Code parse(const QString &name);

    // One item per series, in the order of its first episode; the item's id is that episode's
    // stream id, so the details can be found again from it (also from a favourite).
    static QList<ChannelSerie> group(const QList<ChannelSerie> &episodes);

    // The seasons and episodes of the series that the entry `streamId` belongs to, from `entries`
    // (the playlist's series entries, any category); none when no entry has that id. Entries
    // without a code go into season 1 after the coded ones, in playlist order.
    static std::optional<SerieDetails> details(const QList<ChannelSerie> &entries, const QString &streamId);
};
