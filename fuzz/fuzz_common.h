#pragma once
// Shared by the fuzz targets: each compares what the code under test does with what its
// contract says, and stops the run with a message on the first difference.
#include "1_foundation/app_error.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <optional>

namespace fuzz {

[[noreturn]] inline void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "fuzz check failed: %s %s\n", what, qPrintable(detail));
    std::abort();
}

inline void check(bool condition, const char *what, const QString &detail = QString())
{
    if (!condition)
        fail(what, detail);
}

// A decoder's result: the value, or the kind of the error it raised ("TypeError",
// "FormatException", ...). The texts after the kind are the JSON parser's own.
template <class T>
struct Outcome
{
    std::optional<T> value;
    QString errorKind;
};

template <class T, class F>
Outcome<T> outcomeOf(F f)
{
    Outcome<T> outcome;
    try {
        outcome.value = f();
    } catch (const AppError &e) {
        outcome.errorKind = e.text().section(QLatin1Char(':'), 0, 0);
        check(!outcome.errorKind.isEmpty() && outcome.errorKind.size() < e.text().size(), "error without a kind",
              e.text());
    }
    return outcome;
}

// The body's JSON value as QJsonDocument reads it (a lone scalar wrapped in a list to be read),
// or none when it is no JSON.
inline std::optional<QJsonValue> referenceJson(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().first();
    return std::nullopt;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace fuzz
