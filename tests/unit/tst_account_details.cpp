// The account rows of "My Profile" and of the settings screen's Account section: expiry and
// remaining days, creation date, the server row, and the fallbacks, for the account AuthBloc
// holds after a real login on the demo panel.
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "3_logic/account_details.h"

#include <QJsonDocument>
#include <QtTest>

#include <ctime>

namespace {

// 2026-01-01 00:00:00 UTC.
constexpr qint64 newYear2026 = 1767225600;

void setZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

} // namespace

class TestAccountDetails : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { setZone("UTC"); }
    void expiry_data();
    void expiry();
    void createdAt_data();
    void createdAt();
    void server_data();
    void server();
    void statusPill_data();
    void statusPill();
    void loggedInAccount();
};

void TestAccountDetails::expiry_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("expiry"); // "<absent>" for none
    QTest::addColumn<qint64>("nowOffset"); // seconds before the expiry instant
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("remaining");

    const QString at = QString::number(newYear2026);
    QTest::newRow("east of UTC") << QByteArray("Asia/Tokyo") << at << qint64(36 * 3600) << "2026-01-01" << "1 Days";
    // The device's own date: west of UTC the instant is still on the last day of 2025.
    QTest::newRow("west of UTC") << QByteArray("America/New_York") << at << qint64(36 * 3600) << "2025-12-31"
                                 << "1 Days";
    QTest::newRow("12 hours ahead") << QByteArray("UTC") << at << qint64(12 * 3600) << "2026-01-01" << "0 Days";
    QTest::newRow("12 hours ago") << QByteArray("UTC") << at << qint64(-12 * 3600) << "2026-01-01" << "0 Days";
    QTest::newRow("30 hours ago") << QByteArray("UTC") << at << qint64(-30 * 3600) << "2026-01-01" << "Expired";
    QTest::newRow("not a number") << QByteArray("UTC") << "never" << qint64(0) << "never" << "Unlimited";
    QTest::newRow("empty") << QByteArray("UTC") << "" << qint64(0) << "Unlimited" << "Unlimited";
    QTest::newRow("absent") << QByteArray("UTC") << "<absent>" << qint64(0) << "Unlimited" << "Unlimited";
    QTest::newRow("beyond any date") << QByteArray("UTC") << "99999999999999999" << qint64(0) << "99999999999999999"
                                     << "Unlimited";
}

void TestAccountDetails::expiry()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, expiry);
    QFETCH(qint64, nowOffset);
    QFETCH(QString, date);
    QFETCH(QString, remaining);
    setZone(zone.constData());
    const OptString value = expiry == u"<absent>" ? OptString() : OptString(expiry);
    const QDateTime now = QDateTime::fromSecsSinceEpoch(newYear2026 - nowOffset, Qt::UTC);
    QCOMPARE(AccountDetails::expiryDateText(value), date);
    QCOMPARE(AccountDetails::remainingDaysText(value, now), remaining);
}

void TestAccountDetails::createdAt_data()
{
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("shown");
    QTest::newRow("epoch seconds") << QString::number(newYear2026) << "2026-01-01";
    QTest::newRow("empty") << "" << "Unknown";
    QTest::newRow("absent") << "<absent>" << "Unknown";
    QTest::newRow("text") << "last spring" << "last spring";
}

void TestAccountDetails::createdAt()
{
    QFETCH(QString, created);
    QFETCH(QString, shown);
    setZone("UTC");
    QCOMPARE(AccountDetails::createdAtText(created == u"<absent>" ? OptString() : OptString(created)), shown);
}

void TestAccountDetails::server_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("shown");
    QTest::newRow("panel name") << R"({"server_info":{"url":"panel.example","server_url":"http://x"},"connection_type":"xtream"})"
                                << "panel.example";
    QTest::newRow("playlist") << R"({"connection_type":"m3u","m3u_url":"http://lists.example/tv.m3u"})"
                              << "http://lists.example/tv.m3u";
    // The address stays recognisable, the password does not show.
    QTest::newRow("playlist with password")
        << R"({"connection_type":"m3u","m3u_url":"http://lists.example/get.php?username=ann&password=s3cret&type=m3u"})"
        << "http://lists.example/get.php?username=ann&password=***&type=m3u";
    QTest::newRow("password in the address")
        << R"({"connection_type":"m3u","m3u_url":"http://ann:s3cret@lists.example/tv.m3u"})"
        << "http://ann:***@lists.example/tv.m3u";
    QTest::newRow("nothing") << R"({"connection_type":"xtream"})" << "Unknown DNS";
}

void TestAccountDetails::server()
{
    QFETCH(QString, json);
    QFETCH(QString, shown);
    const UserModel user = UserModel::fromJson(QJsonDocument::fromJson(json.toUtf8()).object(), QString());
    QCOMPARE(AccountDetails::serverText(user), shown);
}

void TestAccountDetails::statusPill_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("active");
    QTest::newRow("Active") << "Active" << true;
    QTest::newRow("ACTIVE") << "ACTIVE" << true;
    QTest::newRow("Expired") << "Expired" << false;
    QTest::newRow("Banned") << "Banned" << false;
    // A missing status shows "-".
    QTest::newRow("missing") << "-" << false;
    QTest::newRow("active with a blank") << "active " << false;
}

void TestAccountDetails::statusPill()
{
    QFETCH(QString, status);
    QFETCH(bool, active);
    QCOMPARE(AccountDetails::isActiveStatus(status), active);
}

void TestAccountDetails::loggedInAccount()
{
    TestEnvironment env;
    openAllContainers();
    DemoPanelProcess panel({"--account", "ann:pw"});
    QVERIFY(panel.isRunning());
    AuthApi api;
    AuthBloc bloc(api);
    AccountDetails details;
    QSignalSpy changed(&details, &AccountDetails::changed);
    details.setAuthBloc(&bloc);
    QVERIFY(!details.loggedIn());
    QCOMPARE(details.accountId(), QString());

    bloc.login(QStringLiteral("ann"), QStringLiteral("pw"), panel.baseUrl());
    QTRY_COMPARE_WITH_TIMEOUT(bloc.status(), AuthBloc::Status::AuthSuccess, 20000);
    QVERIFY(details.loggedIn());
    QVERIFY(changed.count() >= 2);
    QCOMPARE(details.username(), QStringLiteral("ann"));
    QCOMPARE(details.profileUsername(), QStringLiteral("ann"));
    QVERIFY(details.accountId().startsWith(QStringLiteral("ann@")));
    // The panel's answers: "Active", trial "0", no connections, created 1700000000.
    QCOMPARE(details.status(), QStringLiteral("Active"));
    QVERIFY(details.statusActive());
    QCOMPARE(details.trial(), QStringLiteral("No"));
    QCOMPARE(details.activeConnections(), QStringLiteral("0"));
    QCOMPARE(details.createdAt(), AccountDetails::createdAtText(QStringLiteral("1700000000")));
    // The panel's default end, 2030-01-01, in the settings screen's form.
    QCOMPARE(details.expiration(), formatExpiration(QStringLiteral("1893456000")));
    QCOMPARE(details.expiryDate(), AccountDetails::expiryDateText(QStringLiteral("1893456000")));
    QCOMPARE(details.maxConnections(), QStringLiteral("1"));

    bloc.logout();
    QTRY_VERIFY(!details.loggedIn());
    QCOMPARE(details.username(), QStringLiteral("-"));
    QCOMPARE(details.status(), QStringLiteral("-"));
    QVERIFY(!details.statusActive());
}

QTEST_GUILESS_MAIN(TestAccountDetails)
#include "tst_account_details.moc"
