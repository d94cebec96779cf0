#include "common/demo_panel_process.h"
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/m3u_parser.h"
#include "2_data/store/locale_api.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>

class TestM3uLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void extractCredentials_data();
    void extractCredentials();
    void xtreamAddresses_data();
    void xtreamAddresses();
    void plainPlaylists_data();
    void plainPlaylists();
    void playlistBodies_data();
    void playlistBodies();
    void slowServerFailsLogin();

private:
    std::unique_ptr<DemoPanelProcess> m_panel;
};

void TestM3uLogin::initTestCase()
{
    // The account and server name given here are what the accepted logins below must report as
    // user name and id.
    m_panel = std::make_unique<DemoPanelProcess>(
        QStringList{"--account", "alice:s3cret", "--server-name", "panel.example"});
    QVERIFY(m_panel->isRunning());
}

void TestM3uLogin::extractCredentials_data()
{
    // Pure parsing: no request is made, so any host will do.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("server"); // empty: no credentials
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");

    // Query parameters other than username and password are dropped. The server keeps only the
    // scheme, host and a non-default port.
    QTest::newRow("get.php, further parameters dropped")
        << "http://tv.example:8080/get.php?username=alice&password=s3cret&type=m3u_plus&output=ts"
        << "http://tv.example:8080" << "alice" << "s3cret";
    QTest::newRow("port 80 named") << "http://tv.example:80/get.php?username=a&password=b" << "http://tv.example"
                                   << "a" << "b";
    QTest::newRow("http default port") << "http://tv.example/get.php?username=a&password=b" << "http://tv.example"
                                       << "a" << "b";
    QTest::newRow("https 443 named") << "https://tv.example:443/get.php?username=a&password=b"
                                     << "https://tv.example" << "a" << "b";
    QTest::newRow("https default port") << "https://tv.example/player_api.php?password=b&username=a"
                                        << "https://tv.example" << "a" << "b";
    // Port 443 is dropped even on http, so both 80 and 443 are removed whatever the scheme, while
    // 8080 on https is kept.
    QTest::newRow("443 on http") << "http://tv.example:443/get.php?username=a&password=b" << "http://tv.example"
                                 << "a" << "b";
    QTest::newRow("https on 8080") << "https://tv.example:8080/get.php?username=a&password=b"
                                   << "https://tv.example:8080" << "a" << "b";
    // Path segments before the script are dropped from the server address.
    QTest::newRow("script deeper in the path") << "http://tv.example/panel/get.php?username=a&password=b"
                                               << "http://tv.example" << "a" << "b";
    // Percent escapes are decoded: %2B gives a plus sign, while a literal plus becomes a space.
    QTest::newRow("encoded values") << "http://tv.example/get.php?username=al%20ice&password=p%26q%2Br+s"
                                    << "http://tv.example" << "al ice" << "p&q+r s";
    // User info in the address itself is ignored; the query parameters supply the credentials.
    QTest::newRow("user info in the address dropped") << "http://bob:pw@tv.example/get.php?username=a&password=b"
                                                      << "http://tv.example" << "a" << "b";
    // Without a query, the first two non-empty path segments are taken as user name and password.
    QTest::newRow("path form") << "http://tv.example:8080/alice/s3cret" << "http://tv.example:8080" << "alice"
                               << "s3cret";
    QTest::newRow("path form, further segments ignored") << "http://tv.example/alice/s3cret/1234.ts"
                                                         << "http://tv.example" << "alice" << "s3cret";
    QTest::newRow("path form, empty segments skipped") << "http://tv.example//alice//s3cret"
                                                       << "http://tv.example" << "alice" << "s3cret";
    // Any path of two segments yields credentials, even an ordinary folder and file name.
    QTest::newRow("folder and file taken as credentials") << "http://tv.example/lists/channels.m3u"
                                                          << "http://tv.example" << "lists" << "channels.m3u";
    // A missing password, or an empty user name in the next row, gives no credentials instead of
    // partial ones.
    QTest::newRow("get.php without password, one segment") << "http://tv.example/get.php?username=a" << ""
                                                           << "" << "";
    QTest::newRow("get.php with empty user name") << "http://tv.example/get.php?username=&password=b" << ""
                                                  << "" << "";
    // A script name as the first segment is never taken as a user name.
    QTest::newRow("script as first of two segments") << "http://tv.example/xmltv.php/a" << "" << "" << "";
    QTest::newRow("get.php as first of two segments") << "http://tv.example/get.php/a" << "" << "" << "";
    QTest::newRow("single segment") << "http://tv.example/playlist.m3u" << "" << "" << "";
    QTest::newRow("no path") << "http://tv.example" << "" << "" << "";
    // Without a scheme, nothing is extracted even though two segments follow the host.
    QTest::newRow("no scheme") << "tv.example/alice/s3cret" << "" << "" << "";
    QTest::newRow("empty") << "" << "" << "" << "";
}

void TestM3uLogin::extractCredentials()
{
    QFETCH(QString, address);
    QFETCH(QString, server);
    QFETCH(QString, username);
    QFETCH(QString, password);
    // An empty expected server means the row expects no credentials at all.
    const std::optional<XtreamCredentials> found = AuthApi::_extractXtreamCredentials(address);
    if (server.isEmpty()) {
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    QCOMPARE(found->server, server);
    QCOMPARE(found->username, username);
    QCOMPARE(found->password, password);
}

void TestM3uLogin::xtreamAddresses_data()
{
    QTest::addColumn<QString>("path"); // appended to the panel's address
    QTest::addColumn<bool>("accepted");

    QTest::newRow("get.php") << "/get.php?username=alice&password=s3cret&type=m3u_plus&output=ts" << true;
    QTest::newRow("player_api.php") << "/player_api.php?username=alice&password=s3cret" << true;
    QTest::newRow("path form") << "/alice/s3cret" << true;
    // The panel refuses the wrong password, so the login fails although the address has the Xtream
    // form.
    QTest::newRow("refused credentials") << "/get.php?username=alice&password=wrong&type=m3u" << false;
    // The panel serves this playlist, but two segments make it an Xtream login, which fails.
    QTest::newRow("folder and file") << "/lists/channels.m3u" << false;
}

void TestM3uLogin::xtreamAddresses()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    TestEnvironment env;
    m_panel->clearFaults();
    m_panel->requests(true);
    StdoutCapture log;

    // A display name is passed, but the check below shows the panel's user name is used instead.
    const auto user = QCoro::waitFor(AuthApi().loginM3u(QStringLiteral("My TV"), m_panel->baseUrl() + path));
    QCOMPARE(bool(user), accepted);
    // Only the login request: the playlist itself is never fetched.
    QCOMPARE(m_panel->requests(), QStringList{"/player_api.php "});
    if (accepted) {
        QCOMPARE(user->connectionType, ConnectionType::xtream);
        QCOMPARE(user->serverUrl(), m_panel->baseUrl());
        QCOMPARE(user->username(), QStringLiteral("alice")); // the display name is not used
        QCOMPARE(user->id(), QStringLiteral("alice@panel.example"));
        // The returned user is also the stored current user.
        QCOMPARE(QCoro::waitFor(LocaleApi::getUser()), user);
    } else {
        QVERIFY(!LocaleApi::currentUser());
    }

    const QString text = QString::fromUtf8(log.text());
    // The log shows the server and a Username label, but not the password or the address.
    QVERIFY(text.contains(QStringLiteral("M3U: Detected Xtream URL, extracting credentials...\n  Server: ")
                          + m_panel->baseUrl() + QStringLiteral("\n  Username: ")));
    // The panel's password must never reach the log. On failure, the whole captured text is
    // printed.
    QVERIFY2(!text.contains(QStringLiteral("s3cret")), qPrintable(text));
    QVERIFY(!text.contains(path));
}

void TestM3uLogin::plainPlaylists_data()
{
    QTest::addColumn<QString>("address"); // "%1" is the panel's address
    QTest::addColumn<bool>("accepted");

    QTest::newRow("playlist") << "%1/playlist.m3u" << true;
    QTest::newRow("leading blank lines") << "%1/blank-lines.m3u" << true;
    QTest::newRow("byte-order mark") << "%1/bom.m3u" << true;
    QTest::newRow("entries without header") << "%1/no-header.m3u" << true;
    QTest::newRow("empty body") << "%1/empty.m3u" << false;
    QTest::newRow("HTML page") << "%1/index.html" << false;
    QTest::newRow("not found") << "%1/missing.m3u" << false;
    QTest::newRow("get.php without credentials, refused") << "%1/get.php" << false;
    // Port 1 on the loopback address has nothing listening, so the request fails to connect.
    QTest::newRow("nothing listening") << "http://127.0.0.1:1/playlist.m3u" << false;
    QTest::newRow("not an address") << "playlist.m3u" << false;
}

void TestM3uLogin::plainPlaylists()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    // Rows hold %1 so the panel's address, known only at run time, is filled in here.
    address.replace(QStringLiteral("%1"), m_panel->baseUrl());
    TestEnvironment env;
    m_panel->clearFaults();
    StdoutCapture log;

    const auto user = QCoro::waitFor(AuthApi().loginM3u(QStringLiteral("My TV"), address));
    QCOMPARE(bool(user), accepted);
    const QString text = QString::fromUtf8(log.text());
    // Every row, including the refused get.php and the address with no scheme, takes the raw
    // parser branch, since no credentials are found in it.
    QVERIFY(text.contains(QStringLiteral("M3U: Non-Xtream URL, using raw M3U parser...\n")));
    QVERIFY2(!text.contains(address), qPrintable(text));
    if (!accepted) {
        QVERIFY(!LocaleApi::currentUser());
        return;
    }

    // The expected user takes the display name as user name, an empty password, and the playlist
    // address as server, url and m3u address.
    const QString expectedJson = QStringLiteral(R"({
        "user_info": {"username": "My TV", "password": "", "auth": "1", "status": "Active"},
        "server_info": {"server_url": "%1", "url": "%1", "port": ""},
        "connection_type": "m3u", "m3u_url": "%1"})").arg(address);
    const UserModel expected = UserModel::fromJson(QJsonDocument::fromJson(expectedJson.toUtf8()).object(), {});
    QCOMPARE(*user, expected);
    QCOMPARE(user->id(), address);
    // After a restart, the user is both the current user and the only profile, so both are
    // persisted.
    TestEnvironment::restartStore();
    QCOMPARE(LocaleApi::currentUser(), expected);
    QCOMPARE(LocaleApi::getProfiles(), QList<UserModel>{expected});
}

void TestM3uLogin::playlistBodies_data()
{
    // Bodies the panel's files do not cover.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("playlist");

    // A non-breaking space before the header still counts as blank.
    QTest::newRow("non-ASCII blank before header") << QByteArray("\xC2\xA0\n#EXTM3U\n") << true;
    // A header after another line no longer counts; the header must come first after any blanks.
    QTest::newRow("header later in the text") << QByteArray("# comment\n#EXTM3U\n") << false;
    // An entry mark with a colon anywhere in the body is enough, even after non-playlist text.
    QTest::newRow("entry mark in the middle") << QByteArray("<pre>\n#EXTINF:-1,News\nhttp://x/1\n") << true;
    QTest::newRow("entry mark without colon") << QByteArray("#EXTINF -1,News\n") << false;
    // A truncated header with leading spaces is not recognised.
    QTest::newRow("header cut short") << QByteArray("  #EXTM3\n") << false;
}

void TestM3uLogin::playlistBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, playlist);
    QCOMPARE(M3uParser::looksLikePlaylist(body), playlist);
}

void TestM3uLogin::slowServerFailsLogin()
{
    TestEnvironment env;
    const QString address = m_panel->baseUrl() + QStringLiteral("/playlist.m3u");
    // With this fault set, login fails and no user is stored.
    m_panel->setFault(QStringLiteral("slow-playlist"));
    QVERIFY(!QCoro::waitFor(AuthApi().loginM3u(QStringLiteral("My TV"), address)));
    QVERIFY(!LocaleApi::currentUser());

    // The same address answered in time is accepted.
    m_panel->clearFaults();
    // Once the fault is cleared, the same address logs in, so the earlier failure came only from
    // the delay.
    QVERIFY(QCoro::waitFor(AuthApi().loginM3u(QStringLiteral("My TV"), address)));
}

QTEST_GUILESS_MAIN(TestM3uLogin)
#include "tst_m3u_login.moc"
