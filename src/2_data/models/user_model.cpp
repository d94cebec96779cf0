/*
 * Reads and writes the account part of a login reply, and holds the lenient text rules that the
 * other models share. jsonText turns any JSON value into optional text, using jsonNumberText for
 * numbers, and jsonOrNull does the reverse when writing. The fromJson methods accept most keys as
 * any JSON type, but throw AppError through wrongType when a structural part or a checked key has
 * the wrong type. The toJson methods write every field, with absent fields written as null.
 * UserModel::id builds the per-account filing key from the decoded parts, and formatExpiration
 * turns "exp_date" into display text.
 */
#include "2_data/models/user_model.h"

#include "1_foundation/app_error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

// Null and Undefined (what QJsonObject::value returns for a missing key) both give absent. Arrays
// and objects become compact JSON text, so [1, 2] gives "[1,2]".
OptString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return jsonNumberText(value.toDouble());
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

// A number with a fraction, or one outside the bound, takes the shortest 'g' form, which may use
// an exponent.
QString jsonNumberText(double d)
{
    // Whole numbers as plain decimal digits, as panels mean them ("auth": 0 is "0").
    if (std::trunc(d) == d && std::fabs(d) < 9.007199254740992e15)
        return QString::number(qint64(d));
    // The shortest text that reads back as the same number: 2.1 is "2.1", not "2.1000000000000001".
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Absent becomes JSON null, which jsonText reads back as absent. A toJson/fromJson round trip
// therefore keeps absent fields absent.
QJsonValue jsonOrNull(const OptString &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Only m3u has its own name; UserModel::fromJson reads any other stored name back as xtream.
QString connectionTypeName(ConnectionType type)
{
    return type == ConnectionType::m3u ? QStringLiteral("m3u") : QStringLiteral("xtream");
}

namespace {

const char *typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return "bool";
    case QJsonValue::Double: return "number";
    case QJsonValue::String: return "string";
    case QJsonValue::Array: return "array";
    case QJsonValue::Object: return "object";
    default: return "null";
    }
}

// Never returns. The message names the key, the actual type and the expected type, for example
// "exp_date" is number, expected a string or null.
[[noreturn]] void wrongType(const char *key, const QJsonValue &value, const char *expected)
{
    throw AppError::typeError(QStringLiteral("\"%1\" is %2, expected %3")
                                  .arg(QLatin1String(key), QLatin1String(typeName(value)), QLatin1String(expected)));
}

} // namespace

// Fields read through jsonText accept any JSON type. Only "exp_date" and "allowed_output_formats"
// are checked, and they throw on a wrong type.
UserInfo UserInfo::fromJson(const QJsonObject &json)
{
    UserInfo info;
    info.username = jsonText(json.value(u"username"));
    info.password = jsonText(json.value(u"password"));
    info.message = jsonText(json.value(u"message"));
    info.auth = jsonText(json.value(u"auth"));
    info.status = jsonText(json.value(u"status"));
    const QJsonValue exp = json.value(u"exp_date");
    // Only a string or null is accepted here, so a numeric 1700000000 is refused rather than
    // turned into text.
    if (!exp.isString() && !exp.isNull() && !exp.isUndefined())
        wrongType("exp_date", exp, "a string or null");
    info.expDate = jsonText(exp);
    info.isTrial = jsonText(json.value(u"is_trial"));
    info.activeCons = jsonText(json.value(u"active_cons"));
    info.createdAt = jsonText(json.value(u"created_at"));
    info.maxConnections = jsonText(json.value(u"max_connections"));
    const QJsonValue formats = json.value(u"allowed_output_formats");
    // Each element becomes its text and a null element reads as "null", so [null, "ts"] gives
    // ["null", "ts"]. A missing or null key leaves the list absent.
    if (formats.isArray()) {
        QStringList list;
        for (const QJsonValue &v : formats.toArray())
            list << jsonText(v).value_or(QStringLiteral("null"));
        info.allowedOutputFormats = list;
    } else if (!formats.isNull() && !formats.isUndefined()) {
        wrongType("allowed_output_formats", formats, "an array or null");
    }
    return info;
}

QJsonObject UserInfo::toJson() const
{
    QJsonObject json;
    json.insert(u"username", jsonOrNull(username));
    json.insert(u"password", jsonOrNull(password));
    json.insert(u"message", jsonOrNull(message));
    json.insert(u"auth", jsonOrNull(auth));
    json.insert(u"status", jsonOrNull(status));
    json.insert(u"exp_date", jsonOrNull(expDate));
    json.insert(u"is_trial", jsonOrNull(isTrial));
    json.insert(u"active_cons", jsonOrNull(activeCons));
    json.insert(u"created_at", jsonOrNull(createdAt));
    json.insert(u"max_connections", jsonOrNull(maxConnections));
    json.insert(u"allowed_output_formats",
                allowedOutputFormats ? QJsonValue(QJsonArray::fromStringList(*allowedOutputFormats))
                                     : QJsonValue(QJsonValue::Null));
    return json;
}

ServerInfo ServerInfo::fromJson(const QJsonObject &json, const QString &fallbackUrl)
{
    ServerInfo info;
    info.url = jsonText(json.value(u"url"));
    info.port = jsonText(json.value(u"port"));
    info.httpsPort = jsonText(json.value(u"https_port"));
    info.serverProtocol = jsonText(json.value(u"server_protocol"));
    info.rtmpPort = jsonText(json.value(u"rtmp_port"));
    info.timezone = jsonText(json.value(u"timezone"));
    info.timestampNow = jsonText(json.value(u"timestamp_now"));
    info.timeNow = jsonText(json.value(u"time_now"));
    info.process = jsonText(json.value(u"process"));
    // When the key is present, its value wins even if it is null, which gives absent. Only a
    // missing key takes fallbackUrl, so a stored null is not replaced by the login address.
    info.serverUrl = json.contains(u"server_url") ? jsonText(json.value(u"server_url")) : OptString(fallbackUrl);
    return info;
}

QJsonObject ServerInfo::toJson() const
{
    QJsonObject json;
    json.insert(u"url", jsonOrNull(url));
    json.insert(u"port", jsonOrNull(port));
    json.insert(u"https_port", jsonOrNull(httpsPort));
    json.insert(u"server_protocol", jsonOrNull(serverProtocol));
    json.insert(u"rtmp_port", jsonOrNull(rtmpPort));
    json.insert(u"timezone", jsonOrNull(timezone));
    json.insert(u"timestamp_now", jsonOrNull(timestampNow));
    json.insert(u"time_now", jsonOrNull(timeNow));
    json.insert(u"process", jsonOrNull(process));
    json.insert(u"server_url", jsonOrNull(serverUrl));
    return json;
}

UserModel UserModel::fromJson(const QJsonObject &json, const QString &fallbackUrl)
{
    UserModel user;
    // An object decodes and a null or missing value leaves the part absent; any other type throws.
    const QJsonValue userInfo = json.value(u"user_info");
    if (userInfo.isObject())
        user.userInfo = UserInfo::fromJson(userInfo.toObject());
    else if (!userInfo.isNull() && !userInfo.isUndefined())
        wrongType("user_info", userInfo, "an object");
    const QJsonValue serverInfo = json.value(u"server_info");
    if (serverInfo.isObject())
        user.serverInfo = ServerInfo::fromJson(serverInfo.toObject(), fallbackUrl);
    else if (!serverInfo.isNull() && !serverInfo.isUndefined())
        wrongType("server_info", serverInfo, "an object");
    // Any value other than the string "m3u", including a missing key or a non-string, gives
    // xtream.
    user.connectionType = json.value(u"connection_type").toString() == u"m3u" ? ConnectionType::m3u
                                                                              : ConnectionType::xtream;
    const QJsonValue m3u = json.value(u"m3u_url");
    if (m3u.isString())
        user.m3uUrl = m3u.toString();
    else if (!m3u.isNull() && !m3u.isUndefined())
        wrongType("m3u_url", m3u, "a string or null");
    // Optional and only for display: a value of another type is ignored rather than refused.
    const QJsonValue displayName = json.value(u"display_name");
    if (displayName.isString() && !displayName.toString().isEmpty())
        user.displayName = displayName.toString();
    return user;
}

QJsonObject UserModel::toJson() const
{
    QJsonObject json;
    json.insert(u"user_info", userInfo ? QJsonValue(userInfo->toJson()) : QJsonValue(QJsonValue::Null));
    json.insert(u"server_info", serverInfo ? QJsonValue(serverInfo->toJson()) : QJsonValue(QJsonValue::Null));
    json.insert(u"connection_type", connectionTypeName(connectionType));
    json.insert(u"m3u_url", jsonOrNull(m3uUrl));
    // Written only when there is one, so profiles without a name keep their old form.
    if (displayName)
        json.insert(u"display_name", *displayName);
    return json;
}

// For m3u profiles the key is m3uUrl, else the username, else "m3u_user". For other profiles it is
// "username@url", with "null" for each missing part, so username "ann" with no server_info gives
// "ann@null". It uses serverInfo->url, not serverUrl.
QString UserModel::id() const
{
    const OptString name = userInfo ? userInfo->username : OptString();
    if (connectionType == ConnectionType::m3u) {
        if (m3uUrl)
            return *m3uUrl;
        return name.value_or(QStringLiteral("m3u_user"));
    }
    const OptString server = serverInfo ? serverInfo->url : OptString();
    return name.value_or(QStringLiteral("null")) + QLatin1Char('@') + server.value_or(QStringLiteral("null"));
}

// Only plain ASCII digits are read as seconds; a sign, a space or any other character returns the
// text unchanged. Digits that overflow toLongLong, or that exceed maxEpochSeconds, are also
// returned as they are.
QString formatExpiration(const QString &text)
{
    if (text.isEmpty() || text.compare(QStringLiteral("unlimited"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Unlimited");
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return text;
    }
    // The largest instant a date can hold: ±8.64e15 ms around the epoch.
    constexpr qint64 maxEpochSeconds = 8'640'000'000'000LL;
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (!ok || seconds > maxEpochSeconds)
        return text;
    // The local zone decides the shown day, so "0" gives "Jan 1, 1970" at or east of UTC and "Dec
    // 31, 1969" west of it.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    if (!local.isValid())
        return text;
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(local, QStringLiteral("MMM d, yyyy"));
}
