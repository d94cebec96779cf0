#pragma once
#include "2_data/models/epg_model.h"
#include <QDateTime>
#include <QString>

#include <optional>

// Helpers for the programme guide: the panels' many time notations and their Base64 texts.
// Every instant produced here is in local time. (The catch-up address is formed with the other
// stream addresses, in stream_urls.h.)

using OptText = std::optional<QString>;

// Unix seconds (up to 10 digits) or milliseconds (11 to 13 digits), "YYYYMMDDhhmmss" with
// anything after it ignored, or an ISO 8601 date and time (blank or "T" between them, optional
// "Z" or UTC offset; without offset it is local time). None for absent, blank, "null" or garbage.
std::optional<QDateTime> parseEpgTime(const OptText &text);

struct EpgWindow
{
    QDateTime start;
    QDateTime end;
};

// The programme window of a guide entry: timestamps first, the date-time texts as fall-back.
// None unless both ends parse; the ends are swapped when the panel sent them reversed.
std::optional<EpgWindow> parseEpgWindow(const OptText &end, const OptText &start, const OptText &startTimestamp,
                                        const OptText &stopTimestamp);

// Guide titles and descriptions arrive Base64-encoded; a text that is not Base64 of valid UTF-8
// is shown as it came (some panels send plain text).
QString decodeEpgText(const OptText &text);

// The line an XMLTV guide adds under a programme's title: episode, sub-title and category, each
// when present, joined by " · "; empty when the guide gives none of them.
QString programmeExtras(const EpgModel &entry);
