#pragma once
#include <QAbstractItemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

// Catalogue rows written as JSON in a test, decoded the way the client decodes them.
template<typename T>
QList<T> decodeRows(const char *json)
{
    QList<T> list;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array())
        list << T::fromJson(value.toObject());
    return list;
}

// One role of every row of a model, as text: what a view would show, in order.
inline QStringList roleTexts(const QAbstractItemModel &model, int role)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, 0).data(role).toString();
    return list;
}
