/*
 * Tests stored login profiles. It covers when two users count as the same profile, and how saving,
 * removing and clearing the current user change the profile list. It also covers moving a store
 * that holds only "user" into a profiles list, and failing on stored values of the wrong type.
 * Helpers build xtream and m3u UserModel values. Each test builds its own TestEnvironment, so the
 * store starts empty. Reads after restartStore show that values come back from the stored data and
 * not just from memory.
 */
#include "common/test_env.h"
#include "1_foundation/app_error.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Builds an xtream user. serverUrl is set to an address different from url, so a test can tell
// which one was kept after a save.
UserModel xtream(const char *user, const char *server, const char *password = "p")
{
    UserModel u;
    u.userInfo = UserInfo{};
    u.userInfo->username = QString::fromUtf8(user);
    u.userInfo->password = QString::fromUtf8(password);
    u.serverInfo = ServerInfo{};
    u.serverInfo->url = QString::fromUtf8(server);
    u.serverInfo->serverUrl = QStringLiteral("http://typed-address");
    return u;
}

// A null address leaves m3uUrl unset, which the "both absent" row relies on.
UserModel m3u(const char *url)
{
    UserModel u;
    u.connectionType = ConnectionType::m3u;
    if (url)
        u.m3uUrl = QString::fromUtf8(url);
    return u;
}

// Ids are kept in list order, so comparisons also check the order of profiles.
QStringList ids(const QList<UserModel> &profiles)
{
    QStringList list;
    for (const UserModel &p : profiles)
        list << p.id();
    return list;
}

} // namespace

class TestLocaleApi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void identity_data();
    void identity();
    void saveUserAddsOrRefreshesProfileInPlace();
    void migratesUserIntoProfiles();
    void removeProfile();
    void clearUserKeepsProfiles();
    void storedValuesOfWrongTypeFail();
};

void TestLocaleApi::identity_data()
{
    QTest::addColumn<UserModel>("a");
    QTest::addColumn<UserModel>("b");
    QTest::addColumn<bool>("same");
    // Only the password differs, and the two still count as one profile: the password takes no
    // part in identity.
    QTest::newRow("same user, changed password") << xtream("bob", "panel.tv", "old") << xtream("bob", "panel.tv", "new") << true;
    QTest::newRow("same user, two panels") << xtream("bob", "a.tv") << xtream("bob", "b.tv") << false;
    QTest::newRow("two users, one panel") << xtream("bob", "a.tv") << xtream("ann", "a.tv") << false;
    // The same text as user name and as m3u address still differs, because the connection types
    // differ.
    QTest::newRow("m3u vs xtream") << m3u("bob") << xtream("bob", "panel.tv") << false;
    QTest::newRow("m3u same address") << m3u("http://x/l.m3u") << m3u("http://x/l.m3u") << true;
    QTest::newRow("m3u other address") << m3u("http://x/l.m3u") << m3u("http://y/l.m3u") << false;
    QTest::newRow("m3u both absent") << m3u(nullptr) << m3u(nullptr) << true;
    UserModel noParts;
    // A default UserModel with neither user nor server info matches another such model.
    QTest::newRow("absent names equal") << noParts << noParts << true;
    QTest::newRow("absent vs present") << noParts << xtream("bob", "panel.tv") << false;
}

void TestLocaleApi::identity()
{
    QFETCH(UserModel, a);
    QFETCH(UserModel, b);
    QFETCH(bool, same);
    QCOMPARE(LocaleApi::_isSameProfile(a, b), same);
    // Checking both argument orders shows the comparison is symmetric.
    QCOMPARE(LocaleApi::_isSameProfile(b, a), same);
}

void TestLocaleApi::saveUserAddsOrRefreshesProfileInPlace()
{
    TestEnvironment env;
    openAllContainers();
    QCoro::waitFor(LocaleApi::saveUser(xtream("ann", "a.tv", "1")));
    QCoro::waitFor(LocaleApi::saveUser(xtream("bob", "a.tv", "1")));
    // Saving ann again with a new password replaces her entry where it stands instead of
    // appending. The order stays ann, then bob.
    QCoro::waitFor(LocaleApi::saveUser(xtream("ann", "a.tv", "2")));

    // Restarting the store makes the reads below come from the saved data.
    TestEnvironment::restartStore();
    const QList<UserModel> profiles = LocaleApi::getProfiles();
    QCOMPARE(ids(profiles), (QStringList{"ann@a.tv", "bob@a.tv"}));
    QCOMPARE(profiles[0].password(), QStringLiteral("2"));
    const auto user = QCoro::waitFor(LocaleApi::getUser());
    QVERIFY(user);
    QCOMPARE(user->password(), QStringLiteral("2"));
    // The serverUrl set by the helper survives the save and reload.
    QCOMPARE(user->serverUrl(), QStringLiteral("http://typed-address"));
}

void TestLocaleApi::migratesUserIntoProfiles()
{
    TestEnvironment env;
    QVERIFY(LocaleApi::getProfiles().isEmpty());
    // A store from before the profiles list: only "user".
    QCoro::waitFor(locale().write(QStringLiteral("user"), xtream("old", "p.tv").toJson()));
    // Before the first read, no profiles key exists.
    QVERIFY(!locale().hasKey(QStringLiteral("profiles")));
    // Reading the profiles builds the list from the stored user.
    QCOMPARE(ids(LocaleApi::getProfiles()), QStringList{"old@p.tv"});
    // The raw key is read only after the pending write is flushed. Before that, the profiles entry
    // may not be stored yet.
    QCoro::waitFor(locale().flushed());
    QCOMPARE(locale().read(QStringLiteral("profiles")).toArray().size(), 1);
}

void TestLocaleApi::removeProfile()
{
    TestEnvironment env;
    QCoro::waitFor(LocaleApi::saveUser(xtream("other", "a.tv")));
    QCoro::waitFor(LocaleApi::saveUser(xtream("current", "a.tv")));

    // Another account's profile: the current account stays.
    QCoro::waitFor(LocaleApi::removeProfile(xtream("other", "a.tv", "whatever")));
    // The removal matched even though the password differed, since identity ignores the password.
    QCOMPARE(ids(LocaleApi::getProfiles()), QStringList{"current@a.tv"});
    QVERIFY(QCoro::waitFor(LocaleApi::getUser()));

    // The current account's profile logs out too.
    QCoro::waitFor(LocaleApi::removeProfile(xtream("current", "a.tv")));
    QVERIFY(LocaleApi::getProfiles().isEmpty());
    QVERIFY(!QCoro::waitFor(LocaleApi::getUser()));
}

void TestLocaleApi::clearUserKeepsProfiles()
{
    TestEnvironment env;
    QCoro::waitFor(LocaleApi::saveUser(xtream("a", "x.tv")));
    QCoro::waitFor(LocaleApi::saveUser(m3u("http://x/l.m3u")));
    // Clearing the current user logs out but leaves both saved profiles in place.
    QCoro::waitFor(LocaleApi::clearUser());
    QVERIFY(!QCoro::waitFor(LocaleApi::getUser()));
    // An m3u profile's id is its address, while an xtream id is user@server.
    QCOMPARE(ids(LocaleApi::getProfiles()), (QStringList{"a@x.tv", "http://x/l.m3u"}));
}

void TestLocaleApi::storedValuesOfWrongTypeFail()
{
    TestEnvironment env;
    QCoro::waitFor(locale().write(QStringLiteral("user"), QStringLiteral("not an object")));
    // A string where an object is expected makes getUser throw AppError, rethrown here by
    // waitForOrThrow.
    QVERIFY_THROWS_EXCEPTION(AppError, waitForOrThrow(LocaleApi::getUser()));
    // An array holding a number instead of profile objects.
    QCoro::waitFor(locale().write(QStringLiteral("profiles"), QJsonArray{42}));
    QVERIFY_THROWS_EXCEPTION(AppError, LocaleApi::getProfiles());
    // Nothing stored was touched by the failed reads.
    QCOMPARE(locale().read(QStringLiteral("user")).toString(), QStringLiteral("not an object"));
}

QTEST_GUILESS_MAIN(TestLocaleApi)
#include "tst_locale_api.moc"
