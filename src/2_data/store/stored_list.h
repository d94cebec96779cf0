#pragma once
#include "1_foundation/app_error.h"
#include "2_data/store/key_value_store.h"

#include <QJsonArray>
#include <QList>

// Reading and writing a list of models stored as a JSON array under one key; shared by the
// favourites and recents stores. A value that is not an array, or an element that is not an
// object, is an error: nothing is repaired behind the user's back.
namespace StoredList {

inline QJsonArray readArray(const StoreContainer &store, const QString &key)
{
    const QJsonValue value = store.read(key);
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        throw AppError::typeError(QStringLiteral("stored \"%1\" is not a list").arg(key));
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array)
        if (!element.isObject())
            throw AppError::typeError(QStringLiteral("an element of \"%1\" is not an object").arg(key));
    return array;
}

template<typename Model>
QList<Model> decode(const QJsonArray &array)
{
    QList<Model> list;
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list << Model::fromJson(element.toObject());
    return list;
}

// The identity text of a stored element ("stream_id" or "series_id"), in its text form.
inline QString identity(const QJsonValue &element, const QString &identityKey)
{
    return jsonText(element.toObject().value(identityKey)).value_or(QString());
}

} // namespace StoredList
