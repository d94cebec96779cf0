#include "common/demo_panel_process.h"
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "1_foundation/http_client.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"

#include <QtTest>

class TestAuthApi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void successIsStoredAsUserAndProfile();
    void panelReplies_data();
    void panelReplies();
    void connectionRefused();
    void trailingSlashDoublesThePath();
    void credentialsAreEncoded();
    void cancelledLoginStoresNothing();

private:
    std::unique_ptr<DemoPanelProcess> m_panel;
};

void TestAuthApi::initTestCase()
{
    m_panel = std::make_unique<DemoPanelProcess>(
        QStringList{"--account", "demo:demo", "--account", "odd:a+b &c=d%", "--server-name", "panel.example"});
    QVERIFY(m_panel->isRunning());
}

void TestAuthApi::successIsStoredAsUserAndProfile()
{
    TestEnvironment env;
    m_panel->clearFaults();
    const auto user = QCoro::waitFor(AuthApi().login("demo", "demo", m_panel->baseUrl()));
    QVERIFY(user);
    QCOMPARE(user->connectionType, ConnectionType::xtream);
    QCOMPARE(user->serverUrl(), m_panel->baseUrl());
    QCOMPARE(user->id(), QStringLiteral("demo@panel.example"));
    QCOMPARE(user->userInfo->auth, QStringLiteral("1"));

    TestEnvironment::restartStore();
    QCOMPARE(QCoro::waitFor(LocaleApi::getUser()), user);
    QCOMPARE(LocaleApi::getProfiles(), QList<UserModel>{*user});
}

void TestAuthApi::panelReplies_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("logLine"); // expected "Login Error: " line start, empty for none

    QTest::newRow("wrong password, auth \"0\"") << QStringList{} << "nope" << false << QString();
    QTest::newRow("auth as the number 0") << QStringList{"auth-number"} << "nope" << false << QString();
    QTest::newRow("auth as the number 1") << QStringList{"auth-number"} << "demo" << true << QString();
    QTest::newRow("no auth at all") << QStringList{"no-auth"} << "nope" << true << QString();
    QTest::newRow("exp_date as a number") << QStringList{"exp-date-number"} << "demo" << false
                                          << "Login Error: TypeError: \"exp_date\"";
    QTest::newRow("no user_info") << QStringList{"no-user-info"} << "demo" << false << QString();
    QTest::newRow("status 500") << QStringList{"login-500"} << "demo" << false << "Login Error: HttpException: Status code 500";
    QTest::newRow("html page") << QStringList{"login-html"} << "demo" << false << "Login Error: FormatException:";
}

void TestAuthApi::panelReplies()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QString, logLine);

    TestEnvironment env;
    m_panel->clearFaults();
    for (const QString &fault : faults)
        m_panel->setFault(fault);
    QByteArray output;
    std::optional<UserModel> user;
    {
        StdoutCapture log;
        user = QCoro::waitFor(AuthApi().login("demo", password, m_panel->baseUrl()));
        output = log.text();
    }

    QCOMPARE(bool(user), accepted);
    QCOMPARE(QCoro::waitFor(LocaleApi::getUser()).has_value(), accepted);
    QCOMPARE(LocaleApi::getProfiles().size(), accepted ? 1 : 0);
    if (logLine.isEmpty())
        QVERIFY2(!output.contains("Login Error: "), output.constData());
    else
        QVERIFY2(output.startsWith(logLine.toUtf8()), output.constData());
    // The log never carries the password or the address.
    QVERIFY(!output.contains(password.toUtf8() + "\n") && !output.contains(m_panel->baseUrl().toUtf8()));
    m_panel->clearFaults();
}

void TestAuthApi::connectionRefused()
{
    TestEnvironment env;
    // A port that was free a moment ago: nothing listens there any more.
    QString deadUrl;
    {
        DemoPanelProcess gone;
        deadUrl = gone.baseUrl();
    }
    QByteArray output;
    std::optional<UserModel> user;
    {
        StdoutCapture log;
        user = QCoro::waitFor(AuthApi().login("demo", "demo", deadUrl));
        output = log.text();
    }
    QVERIFY(!user);
    QCOMPARE(output, QByteArray("Login Error: HttpException: Connection refused\n"));
    QVERIFY(!QCoro::waitFor(AuthApi().login("demo", "demo", "not an address")));
}

void TestAuthApi::trailingSlashDoublesThePath()
{
    TestEnvironment env;
    m_panel->clearFaults();
    m_panel->requests(true);
    const QString typed = m_panel->baseUrl() + QStringLiteral("/");
    // The address is formed by plain concatenation; Qt's HTTP stack then normalises the doubled
    // slash on the wire, which every panel answers the same way.
    QCOMPARE(HttpClient::buildUrl(typed, "/player_api.php", {}).path(), QStringLiteral("//player_api.php"));
    const auto user = QCoro::waitFor(AuthApi().login("demo", "demo", typed));
    QVERIFY(user);
    QCOMPARE(m_panel->requests().size(), 1);
    QCOMPARE(user->serverUrl(), typed);
}

void TestAuthApi::credentialsAreEncoded()
{
    TestEnvironment env;
    m_panel->clearFaults();
    const auto user = QCoro::waitFor(AuthApi().login("odd", "a+b &c=d%", m_panel->baseUrl()));
    QVERIFY(user);
    QCOMPARE(user->password(), QStringLiteral("a+b &c=d%"));
}

void TestAuthApi::cancelledLoginStoresNothing()
{
    // The user leaves the login screen while the provider has not answered yet.
    TestEnvironment env;
    m_panel->setFault(QStringLiteral("stalled-reply"));
    auto cancel = std::make_shared<RequestCancel>();
    QTimer::singleShot(300, cancel.get(), [cancel] { cancel->cancel(); });
    const auto user = QCoro::waitFor(AuthApi().login("demo", "demo", m_panel->baseUrl(), cancel));
    m_panel->clearFaults();
    QVERIFY(!user);
    QVERIFY(!QCoro::waitFor(LocaleApi::getUser()));
    QVERIFY(LocaleApi::getProfiles().isEmpty());

    // Given up before it starts: the panel is never asked, through either login form.
    m_panel->requests(true);
    QVERIFY(!QCoro::waitFor(AuthApi().login("demo", "demo", m_panel->baseUrl(), cancel)));
    QVERIFY(!QCoro::waitFor(AuthApi().loginM3u("x", m_panel->baseUrl() + "/playlist.m3u", cancel)));
    QCOMPARE(m_panel->requests(), QStringList());
    QVERIFY(!QCoro::waitFor(LocaleApi::getUser()));
}

QTEST_GUILESS_MAIN(TestAuthApi)
#include "tst_auth_api.moc"
