#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

// Catch-up addresses of plain playlist channels, from the entry's `catchup` form and
// `catchup-source` template:
//   default    the source is the whole address;
//   append     the source is appended to the stream address;
//   shift      "utc={utc}&lutc={lutc}" is appended as query parameters;
//   flussonic  (also flussonic-hls, flussonic-ts, fs) the stream address itself is rewritten:
//              …/NAME/index.m3u8?q → …/NAME/index-{utc}-{duration}.m3u8?q,
//              …/NAME/mpegts?q → …/NAME/timeshift_abs-{utc}.ts?q.
// Placeholders: {utc} ${start} (start, Unix seconds), {utcend} ${end}, {lutc} ${now} ${timestamp},
// {duration} ${duration} (seconds; {duration:60} divides), {offset} ${offset} (seconds since the
// start; {offset:60} divides), {Y} {m} {d} {H} {M} {S} (the start in local time), and
// {utc:Y-m-d H:M:S}-style formats of start, end or now.
class PlaylistCatchUp
{
public:
    PlaylistCatchUp() = delete;

    // None when the form is unknown, needs a source it does not have, or the address does not fit
    // the flussonic pattern.
    static std::optional<QString> address(const QString &form, const QString &streamUrl, const QString &source,
                                          const QDateTime &start, const QDateTime &end, const QDateTime &now);
    static QString fill(const QString &text, const QDateTime &start, const QDateTime &end, const QDateTime &now);
};
