/*
 * Builds a continue-watching entry from a JSON object, reading each text field through jsonText
 * and each number from either a JSON number or a numeric string.
 */
#include "2_data/models/watching_model.h"

#include "2_data/models/user_model.h"

WatchingModel WatchingModel::fromJson(const QJsonObject &json)
{
    const auto text = [&](QStringView key) { return jsonText(json.value(key)).value_or(QString()); };
    const auto number = [&](QStringView key) {
        const QJsonValue value = json.value(key);
        // A string "12.5" gives 12.5; a non-numeric string or an absent key gives 0.
        return value.isString() ? value.toString().toDouble() : value.toDouble();
    };
    WatchingModel entry;
    entry.streamId = text(u"streamId");
    entry.image = text(u"image");
    entry.title = text(u"title");
    entry.sliderValue = number(u"sliderValue");
    entry.stream = text(u"stream");
    entry.durationStrm = number(u"durationStrm");
    return entry;
}
