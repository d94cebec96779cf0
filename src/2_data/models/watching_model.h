#pragma once
#include <QJsonObject>
#include <QString>

// One continue-watching entry, built from what the player reports.
struct WatchingModel
{
    QString streamId;         // "streamId": the movie's "stream_id" or the episode's "id"
    QString image;            // "image": empty when there is none
    QString title;            // "title"
    double sliderValue{0};    // "sliderValue": position reported by the player
    QString stream;           // "stream": the address that was played
    double durationStrm{0};   // "durationStrm": 0 when the player reported none

    // Lenient: absent texts are empty, absent numbers 0.
    static WatchingModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const WatchingModel &) const = default;
};
