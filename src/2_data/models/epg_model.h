#pragma once
#include "2_data/models/user_model.h"

#include <QJsonObject>

// One programme of a guide ("get_short_epg", "get_simple_data_table").
struct EpgModel
{
    OptString title;          // "title", Base64 as sent (see decodeEpgText)
    OptString start;          // "start", date-time text
    OptString end;            // "end", date-time text
    OptString description;    // "description", Base64 as sent
    OptString startTimestamp; // "start_timestamp", Unix seconds
    OptString stopTimestamp;  // "stop_timestamp", else "end_timestamp" (first present and not null)
    // What only an XMLTV guide tells, as plain text; panels' guide requests leave them absent.
    OptString subTitle;
    OptString category;
    OptString icon;
    OptString episodeNum;     // "S1 E5" or the guide's own on-screen form

    static EpgModel fromJson(const QJsonObject &json);
    bool operator==(const EpgModel &) const = default;
};
