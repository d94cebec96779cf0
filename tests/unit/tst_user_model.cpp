#include "1_foundation/app_error.h"
#include "2_data/models/user_model.h"

#include <QJsonDocument>
#include <QtTest>

namespace {
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}
} // namespace

class TestUserModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lenientDecoding_data();
    void lenientDecoding();
    void wrongTypesFail_data();
    void wrongTypesFail();
    void toJsonRoundTrip();
    void displayNameIsOptional_data();
    void displayNameIsOptional();
    void accountId_data();
    void accountId();
};

void TestUserModel::lenientDecoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("auth");
    QTest::addColumn<QString>("maxConnections");
    QTest::addColumn<QString>("expDate");
    QTest::addColumn<QString>("serverUrl");
    QTest::addColumn<QStringList>("formats");
    // "<absent>" marks an absent field.
    const QString absent = QStringLiteral("<absent>");

    QTest::newRow("texts") << QByteArray(R"({"user_info":{"auth":"1","max_connections":"2","exp_date":"1700000000","allowed_output_formats":["ts"]},"server_info":{"server_url":"http://a"}})")
                           << "1" << "2" << "1700000000" << "http://a" << QStringList{"ts"};
    QTest::newRow("numbers and bools") << QByteArray(R"({"user_info":{"auth":0,"max_connections":3.0,"exp_date":null,"allowed_output_formats":[1,true]},"server_info":{}})")
                                       << "0" << "3" << absent << "fallback" << QStringList{"1", "true"};
    QTest::newRow("real number") << QByteArray(R"({"user_info":{"auth":true,"max_connections":1.5},"server_info":{"server_url":null}})")
                                 << "true" << "1.5" << absent << absent << QStringList{};
    QTest::newRow("parts absent") << QByteArray(R"({"connection_type":"m3u"})") << absent << absent << absent
                                  << absent << QStringList{};
}

void TestUserModel::lenientDecoding()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, auth);
    QFETCH(QString, maxConnections);
    QFETCH(QString, expDate);
    QFETCH(QString, serverUrl);
    QFETCH(QStringList, formats);
    const auto orAbsent = [](const OptString &s) { return s.value_or(QStringLiteral("<absent>")); };

    const UserModel user = UserModel::fromJson(QJsonDocument::fromJson(json).object(), QStringLiteral("fallback"));
    QCOMPARE(orAbsent(user.userInfo ? user.userInfo->auth : OptString()), auth);
    QCOMPARE(orAbsent(user.userInfo ? user.userInfo->maxConnections : OptString()), maxConnections);
    QCOMPARE(orAbsent(user.userInfo ? user.userInfo->expDate : OptString()), expDate);
    QCOMPARE(orAbsent(user.serverInfo ? user.serverInfo->serverUrl : OptString()), serverUrl);
    QCOMPARE(user.userInfo ? user.userInfo->allowedOutputFormats.value_or(QStringList{}) : QStringList{}, formats);
}

void TestUserModel::wrongTypesFail_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("exp_date number") << QByteArray(R"({"user_info":{"exp_date":1700000000}})");
    QTest::newRow("exp_date bool") << QByteArray(R"({"user_info":{"exp_date":false}})");
    QTest::newRow("formats text") << QByteArray(R"({"user_info":{"allowed_output_formats":"ts"}})");
    QTest::newRow("user_info text") << QByteArray(R"({"user_info":"x"})");
    QTest::newRow("server_info array") << QByteArray(R"({"server_info":[]})");
    QTest::newRow("m3u_url number") << QByteArray(R"({"m3u_url":5})");
}

void TestUserModel::wrongTypesFail()
{
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(AppError, UserModel::fromJson(QJsonDocument::fromJson(json).object(), QString()));
}

void TestUserModel::toJsonRoundTrip()
{
    const UserModel full = UserModel::fromJson(
        parse(R"({"user_info":{"username":"u","password":"p","message":"m","auth":"1","status":"Active",
                  "exp_date":"1","is_trial":"0","active_cons":"0","created_at":"2","max_connections":"1",
                  "allowed_output_formats":["m3u8","ts"]},
                  "server_info":{"url":"h","port":"80","https_port":"443","server_protocol":"http",
                  "rtmp_port":"1","timezone":"UTC","timestamp_now":"3","time_now":"t","process":true},
                  "connection_type":"xtream"})"),
        QStringLiteral("http://typed/"));
    const UserModel m3u = UserModel::fromJson(parse(R"({"connection_type":"m3u","m3u_url":"http://x/list.m3u"})"), QString());
    for (const UserModel &user : {full, m3u}) {
        const QJsonObject json = user.toJson();
        QCOMPARE(UserModel::fromJson(json, QStringLiteral("other")), user);
        QVERIFY(json.contains(QStringLiteral("m3u_url")));
    }
    QCOMPARE(full.toJson()[QStringLiteral("server_info")][QStringLiteral("server_url")].toString(), QStringLiteral("http://typed/"));
    // Absent fields are written as null, every key present.
    QCOMPARE(m3u.toJson()[QStringLiteral("user_info")].type(), QJsonValue::Null);
    QCOMPARE(full.toJson()[QStringLiteral("user_info")].toObject().size(), 11);
    QCOMPARE(full.toJson()[QStringLiteral("server_info")].toObject().size(), 10);
}

void TestUserModel::displayNameIsOptional_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("name"); // invalid: none
    QTest::newRow("older store") << QByteArray(R"({"user_info":{"username":"u"}})") << QVariant();
    QTest::newRow("named") << QByteArray(R"({"user_info":{"username":"u"},"display_name":"Kitchen TV"})")
                           << QVariant(QStringLiteral("Kitchen TV"));
    QTest::newRow("empty") << QByteArray(R"({"display_name":""})") << QVariant();
    QTest::newRow("not text") << QByteArray(R"({"display_name":7})") << QVariant();
}

void TestUserModel::displayNameIsOptional()
{
    QFETCH(QByteArray, json);
    QFETCH(QVariant, name);
    const UserModel user = UserModel::fromJson(QJsonDocument::fromJson(json).object(), QString());
    QCOMPARE(user.displayName.has_value(), name.isValid());
    const QJsonObject written = user.toJson();
    // Profiles without a name are written exactly as before.
    QCOMPARE(written.contains(QStringLiteral("display_name")), name.isValid());
    if (name.isValid()) {
        QCOMPARE(*user.displayName, name.toString());
        QCOMPARE(UserModel::fromJson(written, QString()), user);
    }
    // The name is not part of the account's identity.
    UserModel renamed = user;
    renamed.displayName = QStringLiteral("other");
    QCOMPARE(renamed.id(), user.id());
}

void TestUserModel::accountId_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id");
    QTest::newRow("xtream") << QByteArray(R"({"user_info":{"username":"bob"},"server_info":{"url":"panel.tv"}})") << "bob@panel.tv";
    QTest::newRow("xtream no names") << QByteArray(R"({})") << "null@null";
    QTest::newRow("m3u with address") << QByteArray(R"({"connection_type":"m3u","m3u_url":"http://a/l.m3u","user_info":{"username":"x"}})") << "http://a/l.m3u";
    QTest::newRow("m3u user only") << QByteArray(R"({"connection_type":"m3u","user_info":{"username":"x"}})") << "x";
    QTest::newRow("m3u nothing") << QByteArray(R"({"connection_type":"m3u"})") << "m3u_user";
    QTest::newRow("unknown type is xtream") << QByteArray(R"({"connection_type":"zzz","user_info":{"username":"a"}})") << "a@null";
}

void TestUserModel::accountId()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    QCOMPARE(UserModel::fromJson(QJsonDocument::fromJson(json).object(), QString()).id(), id);
}

QTEST_GUILESS_MAIN(TestUserModel)
#include "tst_user_model.moc"
