/*
 * Checks how StreamUrls turns a saved account and the saved "stream_format" setting into playback
 * addresses. Each test builds a TestEnvironment, saves what it needs through the helpers below,
 * reads the account back with StreamAccount::current() and compares the builders' output with
 * literal addresses. initTestCase must run first, because it fixes the time zone in which catch-up
 * start times are written into the path.
 */
#include "common/test_env.h"
#include "4_services/stream_urls.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"

#include <QtTest>

#include <ctime>

namespace {

// Format-column value that removes the setting instead of writing it; it differs from every real
// value the tables use.
const QString absent = QStringLiteral("<absent>");

// Blocks on the asynchronous save so the next StreamAccount::current() sees this user;
// unsafeCharactersAreEncoded relies on a later save being what current() returns next.
void storeAccount(const QString &base, const QString &username, const QString &password)
{
    UserInfo info;
    info.username = username;
    info.password = password;
    ServerInfo server;
    server.serverUrl = base;
    UserModel user;
    user.userInfo = info;
    user.serverInfo = server;
    QCoro::waitFor(LocaleApi::saveUser(user));
}

// Removing the key covers a user who never chose a format, which the tables expect to behave like
// "default".
void storeFormat(const QString &format)
{
    if (format == absent)
        QCoro::waitFor(settingsLocale().remove(QStringLiteral("stream_format")));
    else
        QCoro::waitFor(settingsLocale().write(QStringLiteral("stream_format"), format));
}

// Converts local wall-clock time in the zone set by initTestCase; 1970-01-01 05:30 in
// Asia/Kolkata, UTC+5:30, gives 0, so the "epoch in local time" row expects "05-30".
qint64 localSeconds(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime).toSecsSinceEpoch();
}

} // namespace

class TestStreamUrls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void forms_data();
    void forms();
    void catchUp_data();
    void catchUp();
    void catchUpDuration();
    void nothingToBuild();
    void unsafeCharactersAreEncoded();
};

void TestStreamUrls::initTestCase()
{
    // A zone with a half-hour offset, so that a start written in UTC instead of local time shows.
    qputenv("TZ", "Asia/Kolkata");
    // Makes the C library re-read TZ after qputenv, so later local-time conversions use the new
    // zone.
    tzset();
}

// Only live and live-with-kind take the format's extension, and only for "ts" or "m3u8";
// "default", an absent setting or an unknown value such as "mkv" add none. Multi-view never adds
// one, and movie and episode always end in the extension passed in, whatever the format.
void TestStreamUrls::forms_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("format"); // the stored "stream_format", or <absent>
    QTest::addColumn<QString>("expected");

    const QString b = QStringLiteral("http://panel.example:8080");
    QTest::newRow("live, default") << "live" << b << "default" << b + "/user/pass/42";
    QTest::newRow("live, setting absent") << "live" << b << absent << b + "/user/pass/42";
    QTest::newRow("live, unknown value") << "live" << b << "mkv" << b + "/user/pass/42";
    QTest::newRow("live, ts") << "live" << b << "ts" << b + "/user/pass/42.ts";
    QTest::newRow("live, m3u8") << "live" << b << "m3u8" << b + "/user/pass/42.m3u8";
    QTest::newRow("multi-view, default") << "bare" << b << "default" << b + "/user/pass/42";
    QTest::newRow("multi-view, ts") << "bare" << b << "ts" << b + "/user/pass/42";
    QTest::newRow("multi-view, m3u8") << "bare" << b << "m3u8" << b + "/user/pass/42";
    QTest::newRow("live with kind, default") << "kind" << b << "default" << b + "/live/user/pass/42";
    QTest::newRow("live with kind, ts") << "kind" << b << "ts" << b + "/live/user/pass/42.ts";
    QTest::newRow("live with kind, m3u8") << "kind" << b << "m3u8" << b + "/live/user/pass/42.m3u8";
    QTest::newRow("movie, default") << "movie" << b << "default" << b + "/movie/user/pass/42.mkv";
    QTest::newRow("movie, ts") << "movie" << b << "ts" << b + "/movie/user/pass/42.mkv";
    QTest::newRow("movie, m3u8") << "movie" << b << "m3u8" << b + "/movie/user/pass/42.mkv";
    QTest::newRow("episode, default") << "episode" << b << "default" << b + "/series/user/pass/42.mkv";
    QTest::newRow("episode, ts") << "episode" << b << "ts" << b + "/series/user/pass/42.mkv";
    QTest::newRow("episode, m3u8") << "episode" << b << "m3u8" << b + "/series/user/pass/42.mkv";

    // A base stored with a trailing slash is used as stored.
    const QString s = b + QLatin1Char('/');
    // The base's slash plus "/user/..." leaves "//"; catchUp, below, trims one slash instead.
    QTest::newRow("slash, live") << "live" << s << "ts" << b + "//user/pass/42.ts";
    QTest::newRow("slash, multi-view") << "bare" << s << "ts" << b + "//user/pass/42";
    QTest::newRow("slash, live with kind") << "kind" << s << "default" << b + "//live/user/pass/42";
    QTest::newRow("slash, movie") << "movie" << s << "default" << b + "//movie/user/pass/42.mkv";
    QTest::newRow("slash, episode") << "episode" << s << "default" << b + "//series/user/pass/42.mkv";
}

void TestStreamUrls::forms()
{
    QFETCH(QString, form);
    QFETCH(QString, base);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    TestEnvironment env;
    storeAccount(base, QStringLiteral("user"), QStringLiteral("pass"));
    storeFormat(format);

    const std::optional<StreamAccount> account = StreamAccount::current();
    QVERIFY(account);
    const QString id = QStringLiteral("42");
    const QString ext = QStringLiteral("mkv");
    std::optional<QString> url;
    // Any other form falls through to episode, so only "episode" rows should reach it.
    if (form == u"live")
        url = StreamUrls::live(*account, id);
    else if (form == u"bare")
        url = StreamUrls::liveBare(*account, id);
    else if (form == u"kind")
        url = StreamUrls::liveWithKind(*account, id);
    else if (form == u"movie")
        url = StreamUrls::movie(*account, id, ext);
    else
        url = StreamUrls::episode(*account, id, ext);
    // Comparing optionals also checks that an address was produced at all.
    QCOMPARE(url, std::optional<QString>(expected));
}

// Expected path: /timeshift/user/pass/<duration>/<start as year-month-day:hour-minute, local
// time>/<id>.<ext>, ts unless "m3u8" is stored. One trailing slash of the base is dropped, so
// "b//" keeps "b/". Seconds are cut off; a start that is not whole seconds (formatted text, a
// word, a fraction) goes in unchanged.
void TestStreamUrls::catchUp_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("expected");

    const QString b = QStringLiteral("http://panel.example:8080");
    // 21:05 in Kolkata is 15:35 UTC, so a start formatted in UTC would read 15-35 and fail these
    // rows.
    const QString at2105 = QString::number(localSeconds(2024, 3, 7, 21, 5));
    const QString path = QStringLiteral("/timeshift/user/pass/45/2024-03-07:21-05/42");
    QTest::newRow("default gives ts") << b << "default" << at2105 << b + path + ".ts";
    QTest::newRow("setting absent gives ts") << b << absent << at2105 << b + path + ".ts";
    QTest::newRow("ts") << b << "ts" << at2105 << b + path + ".ts";
    QTest::newRow("m3u8") << b << "m3u8" << at2105 << b + path + ".m3u8";
    QTest::newRow("trailing slash dropped") << b + "/" << "default" << at2105 << b + path + ".ts";
    QTest::newRow("only one slash dropped") << b + "//" << "default" << at2105 << b + "/" + path + ".ts";
    QTest::newRow("seconds within the minute")
        << b << "default" << QString::number(localSeconds(2024, 3, 7, 21, 5, 59)) << b + path + ".ts";
    QTest::newRow("epoch in local time") << b << "default" << "0"
                                         << b + "/timeshift/user/pass/45/1970-01-01:05-30/42.ts";
    QTest::newRow("formatted start kept") << b << "default" << "2024-03-07:21-05" << b + path + ".ts";
    QTest::newRow("other text kept") << b << "default" << "yesterday"
                                     << b + "/timeshift/user/pass/45/yesterday/42.ts";
    QTest::newRow("fractional seconds kept") << b << "default" << "1709825700.5"
                                             << b + "/timeshift/user/pass/45/1709825700.5/42.ts";
}

void TestStreamUrls::catchUp()
{
    QFETCH(QString, base);
    QFETCH(QString, format);
    QFETCH(QString, start);
    QFETCH(QString, expected);
    TestEnvironment env;
    storeFormat(format);
    // catchUp takes base and credentials as arguments (base, duration, password, start, stream id,
    // username), so only the format is saved.
    QCOMPARE(StreamUrls::catchUp(base, QStringLiteral("45"), QStringLiteral("pass"), start, QStringLiteral("42"),
                                 QStringLiteral("user")),
             expected);
}

void TestStreamUrls::catchUpDuration()
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1709825700);
    // Whole minutes, truncated: 45 minutes 59 seconds gives "45", 59 seconds gives "0".
    QCOMPARE(StreamUrls::catchUpDuration(start, start.addSecs(45 * 60 + 59)), QStringLiteral("45"));
    QCOMPARE(StreamUrls::catchUpDuration(start, start.addSecs(59)), QStringLiteral("0"));
}

void TestStreamUrls::nothingToBuild()
{
    TestEnvironment env;
    QVERIFY(!StreamAccount::current());

    storeAccount(QStringLiteral("http://panel.example"), QStringLiteral("user"), QStringLiteral("pass"));
    const std::optional<StreamAccount> account = StreamAccount::current();
    QVERIFY(account);
    const std::optional<QString> none;
    // Each builder gives an empty optional when the id, or for movie and episode the extension, is
    // missing, instead of an address with a blank part.
    QCOMPARE(StreamUrls::live(*account, none), none);
    QCOMPARE(StreamUrls::liveBare(*account, none), none);
    QCOMPARE(StreamUrls::liveWithKind(*account, none), none);
    // Details without "movie_data" (or an episode without its file type) give no address.
    QCOMPARE(StreamUrls::movie(*account, none, QStringLiteral("mkv")), none);
    QCOMPARE(StreamUrls::movie(*account, QStringLiteral("7"), none), none);
    QCOMPARE(StreamUrls::episode(*account, none, QStringLiteral("mkv")), none);
    QCOMPARE(StreamUrls::episode(*account, QStringLiteral("7"), none), none);
}

void TestStreamUrls::unsafeCharactersAreEncoded()
{
    TestEnvironment env;
    storeFormat(QStringLiteral("ts"));
    // Characters that would end the path or start a query reach the panel as the same text;
    // the ones a path may hold stay literal.
    const QString password = QStringLiteral("p/w?x#y%z+a:b@c=é");
    storeAccount(QStringLiteral("http://panel.example"), QStringLiteral("ann marie"), password);
    const std::optional<StreamAccount> account = StreamAccount::current();
    QVERIFY(account);
    const std::optional<QString> url = StreamUrls::live(*account, QStringLiteral("42"));
    // The username's blank becomes %20; the password's '/', '?', '#', '%' and 'é' (its two UTF-8
    // bytes) are percent-encoded, while '+', ':', '@' and '=' stay as typed.
    QCOMPARE(url, std::optional<QString>(
                      QStringLiteral("http://panel.example/ann%20marie/p%2Fw%3Fx%23y%25z+a:b@c=%C3%A9/42.ts")));
    // Leaves username, password and "42.ts"; exactly three segments shows no encoded slash split a
    // part.
    const QStringList segments = url->mid(QStringLiteral("http://panel.example/").size()).split(QLatin1Char('/'));
    QCOMPARE(segments.size(), 3);
    QCOMPARE(QUrl::fromPercentEncoding(segments.at(0).toUtf8()), QStringLiteral("ann marie"));
    QCOMPARE(QUrl::fromPercentEncoding(segments.at(1).toUtf8()), password);

    // An M3U account: the playlist address as base, the display name, an empty password.
    storeAccount(QStringLiteral("http://lists.example/tv.m3u"), QStringLiteral("My TV"), QString());
    // The playlist address is used as the base as is, the name is encoded like a username, and the
    // empty password leaves an empty segment, hence "//42".
    QCOMPARE(StreamUrls::liveBare(*StreamAccount::current(), QStringLiteral("42")),
             std::optional<QString>(QStringLiteral("http://lists.example/tv.m3u/My%20TV//42")));
}

QTEST_GUILESS_MAIN(TestStreamUrls)
#include "tst_stream_urls.moc"
