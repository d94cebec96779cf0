#pragma once
#include "2_data/models/user_model.h"

#include <QJsonObject>

// One category of a catalogue ("get_live_categories", "get_vod_categories", "get_series_categories").
struct CategoryModel
{
    OptString categoryId;   // "category_id"
    OptString categoryName; // "category_name"
    qint64 parentId{0};     // "parent_id": 0 when absent or unparsable

    // Throws AppError (a type error) when a field has a type no rule accepts.
    static CategoryModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const CategoryModel &) const = default;
};
