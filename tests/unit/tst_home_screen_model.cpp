/*
 * Checks HomeScreenModel's layout rule, footer texts, first-login notice and clock formats against
 * a real store and a real AuthBloc. init gives each test a fresh TestEnvironment and opens its
 * containers, and cleanup drops it, so settings filed by one test never reach the next. An account
 * is built by account() and logged in by saving it through LocaleApi and asking the bloc to reload
 * it. The model, attached with setAuthBloc, then follows the bloc's state. The notice tests read
 * settingsLocale() directly to see which flags the model filed.
 */
#include "common/test_env.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"
#include "2_data/store/settings.h"
#include "3_logic/home_screen_model.h"

#include <QtTest>

#include <memory>

namespace {

// Builds a test account with a fixed password and panel server; username and expDate pass through
// as given, so an empty OptString reaches the model as an absent value, which the footer and
// notice rows rely on.
UserModel account(const OptString &username, const OptString &expDate)
{
    UserModel user;
    // Each optional part is engaged first so that the writes through -> below have an object to
    // fill.
    user.userInfo = UserInfo{};
    user.userInfo->username = username;
    user.userInfo->password = QStringLiteral("pw");
    user.userInfo->expDate = expDate;
    user.serverInfo = ServerInfo{};
    user.serverInfo->url = QStringLiteral("panel.tv");
    user.serverInfo->serverUrl = QStringLiteral("http://panel.tv");
    return user;
}

} // namespace

// The home screen's decisions against the real store and a real AuthBloc.
class TestHomeScreenModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void layoutRule_data();
    void layoutRule();
    void footer_data();
    void footer();
    void footerWithoutLogin();
    void firstLoginNoticeOncePerAccount();
    void storedTextTrueDoesNotCount();
    void clockPatternsAreFixed_data();
    void clockPatternsAreFixed();
    void pinNoticeText();

private:
    // Makes `user` the logged-in account of `bloc` (AuthSuccess).
    void logIn(AuthBloc &bloc, const UserModel &user);

    // Made in init and destroyed in cleanup, so every test starts from an empty store.
    std::unique_ptr<TestEnvironment> m_env;
    // One AuthApi for the whole test object, handed to each AuthBloc a test builds.
    AuthApi m_api;
};

void TestHomeScreenModel::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // The containers must be open before LocaleApi or settingsLocale() can read or write; the
    // restart in firstLoginNoticeOncePerAccount is followed by the same call.
    openAllContainers();
}

void TestHomeScreenModel::cleanup()
{
    m_env.reset();
}

void TestHomeScreenModel::logIn(AuthBloc &bloc, const UserModel &user)
{
    // The save is awaited so that getUser finds the account in the store; QTRY_COMPARE then spins
    // the event loop until the bloc reaches AuthSuccess or the wait times out.
    QCoro::waitFor(LocaleApi::saveUser(user));
    bloc.getUser();
    QTRY_COMPARE(bloc.status(), AuthBloc::Status::AuthSuccess);
}

// The rows pin the boundary: 599 wide is portrait even though it is wider than tall, and 600 is
// the first width that can be landscape. From there a height above the width (600x601, 800x900)
// turns it back to portrait, while a square stays landscape.
void TestHomeScreenModel::layoutRule_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<bool>("portrait");
    QTest::newRow("599x400 narrow") << 599.0 << 400.0 << true;
    QTest::newRow("600x400 exactly wide enough") << 600.0 << 400.0 << false;
    QTest::newRow("600x600 square") << 600.0 << 600.0 << false;
    QTest::newRow("600x601 taller") << 600.0 << 601.0 << true;
    QTest::newRow("800x900 taller") << 800.0 << 900.0 << true;
    QTest::newRow("1920x1080") << 1920.0 << 1080.0 << false;
}

void TestHomeScreenModel::layoutRule()
{
    QFETCH(qreal, width);
    QFETCH(qreal, height);
    QFETCH(bool, portrait);
    // isPortrait is static, so the rule is checked with no model instance.
    QCOMPARE(HomeScreenModel::isPortrait(width, height), portrait);
}

void TestHomeScreenModel::footer_data()
{
    QTest::addColumn<OptString>("username");
    QTest::addColumn<OptString>("expDate");
    QTest::addColumn<QString>("expiration");
    QTest::addColumn<QString>("name");
    // Midday UTC, so every time zone within twelve hours shows the same day.
    QTest::newRow("seconds") << OptString("ann") << OptString("1893499200") << "Expiration date: Jan 1, 2030"
                             << "Username: ann";
    // The UNLIMITED marker becomes the word Unlimited, while text that is neither seconds nor that
    // marker (2030-01-01) is shown as stored.
    QTest::newRow("unlimited") << OptString("ann") << OptString("UNLIMITED") << "Expiration date: Unlimited"
                               << "Username: ann";
    QTest::newRow("other text unchanged") << OptString("ann") << OptString("2030-01-01")
                                          << "Expiration date: 2030-01-01" << "Username: ann";
    // With both values absent, the expiry falls back to Unlimited and the name to User; compare
    // footerWithoutLogin, where having no account at all leaves the name empty.
    QTest::newRow("no expiry, no name") << OptString() << OptString() << "Expiration date: Unlimited"
                                        << "Username: User";
}

void TestHomeScreenModel::footer()
{
    QFETCH(OptString, username);
    QFETCH(OptString, expDate);
    QFETCH(QString, expiration);
    QFETCH(QString, name);
    AuthBloc bloc(m_api);
    HomeScreenModel model;
    model.setAuthBloc(&bloc);
    // The spy is attached before logIn so that the accountChanged emitted on the way to
    // AuthSuccess is counted.
    QSignalSpy changed(&model, &HomeScreenModel::accountChanged);
    logIn(bloc, account(username, expDate));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(model.expirationText(), expiration);
    QCOMPARE(model.usernameText(), name);
}

void TestHomeScreenModel::footerWithoutLogin()
{
    AuthBloc bloc(m_api);
    HomeScreenModel model;
    model.setAuthBloc(&bloc);
    logIn(bloc, account(QStringLiteral("ann"), QStringLiteral("1893499200")));
    QCOMPARE(model.usernameText(), QStringLiteral("Username: ann"));
    // Logged out: the footer forgets the account.
    bloc.logout();
    // The loading state is waited out as well, so the model has seen the final status after logout
    // before the texts are compared.
    QTRY_VERIFY(bloc.status() != AuthBloc::Status::AuthSuccess && bloc.status() != AuthBloc::Status::AuthLoading);
    // With no account the name is empty, not the User fallback that an account without a username
    // gets.
    QCOMPARE(model.usernameText(), QStringLiteral("Username: "));
    QCOMPARE(model.expirationText(), QStringLiteral("Expiration date: Unlimited"));
}

void TestHomeScreenModel::firstLoginNoticeOncePerAccount()
{
    const UserModel ann = account(QStringLiteral("ann"), {});
    const UserModel bob = account(QStringLiteral("bob"), {});
    AuthBloc bloc(m_api);
    HomeScreenModel model;
    model.setAuthBloc(&bloc);

    // Nobody logged in: no notice, nothing filed.
    QVERIFY(!QCoro::waitFor(model.claimFirstLoginNotice()));
    QVERIFY(settingsLocale().keys().isEmpty());

    logIn(bloc, ann);
    // The first claim for ann returns true and files her flag; the second claim finds the flag and
    // returns false.
    QVERIFY(QCoro::waitFor(model.claimFirstLoginNotice()));
    QVERIFY(!QCoro::waitFor(model.claimFirstLoginNotice()));

    // bob's flag is keyed by his own id, so ann's spent notice does not spend his.
    logIn(bloc, bob);
    QVERIFY(QCoro::waitFor(model.claimFirstLoginNotice()));

    // The flags were on disk when the notices were due: a restart keeps them.
    TestEnvironment::restartStore();
    // The containers are opened after the restart, just as init opens them after creating the
    // environment.
    openAllContainers();
    // The flag is stored under first_login_shown_ plus the account id, as the JSON boolean true.
    QCOMPARE(settingsLocale().read(QStringLiteral("first_login_shown_") + ann.id()), QJsonValue(true));
    logIn(bloc, ann);
    QVERIFY(!QCoro::waitFor(model.claimFirstLoginNotice()));

    // The QML route: the signal follows once the flag is filed.
    logIn(bloc, account(QStringLiteral("carl"), {}));
    // The spy is created after carl's login and before the call, so only this one decision is
    // counted.
    QSignalSpy decided(&model, &HomeScreenModel::firstLoginNoticeDecided);
    model.checkFirstLoginNotice();
    QTRY_COMPARE(decided.count(), 1);
    QCOMPARE(decided.at(0).at(0).toBool(), true);
    // The flag is filed under the id of the account the bloc now holds, read back through its
    // AuthSuccess state.
    QCOMPARE(settingsLocale().read(QStringLiteral("first_login_shown_") + bloc.stateAs<AuthSuccess>()->user.id()),
             QJsonValue(true));
}

void TestHomeScreenModel::storedTextTrueDoesNotCount()
{
    const UserModel ann = account(QStringLiteral("ann"), {});
    const QString key = QStringLiteral("first_login_shown_") + ann.id();
    // The text "true" is filed where the model keeps a boolean; the claim below must still return
    // true and replace the text with a JSON true.
    QCoro::waitFor(settingsLocale().write(key, QStringLiteral("true")));
    AuthBloc bloc(m_api);
    HomeScreenModel model;
    model.setAuthBloc(&bloc);
    logIn(bloc, ann);
    QVERIFY(QCoro::waitFor(model.claimFirstLoginNotice()));
    QCOMPARE(settingsLocale().read(key), QJsonValue(true));
}

void TestHomeScreenModel::clockPatternsAreFixed_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    // The rows cover the 12-hour edges: 13:05:59 shows as 01:05 PM, with seconds dropped and a
    // leading zero; half past midnight shows as 12:30 AM; and noon shows as 12:00 PM.
    QTest::newRow("afternoon") << QDateTime(QDate(2027, 1, 5), QTime(13, 5, 59)) << "01:05 PM" << "Jan 5, 2027";
    QTest::newRow("after midnight") << QDateTime(QDate(2026, 12, 17), QTime(0, 30)) << "12:30 AM" << "Dec 17, 2026";
    QTest::newRow("noon") << QDateTime(QDate(2026, 7, 31), QTime(12, 0)) << "12:00 PM" << "Jul 31, 2026";
}

void TestHomeScreenModel::clockPatternsAreFixed()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, time);
    QFETCH(QString, date);
    // The default locale is saved here and restored before the checks, so a failing row cannot
    // leave en_US as the default for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // The settings' 24-hour and day-first formats do not reach the clock.
    Settings::instance()->setTimeFormat(Settings::TimeFormat::H24);
    Settings::instance()->setDateFormat(Settings::DateFormat::Ddmmyyyy);
    // formatTime and formatDate are static, so they are called with no clock instance.
    const QString shownTime = WelcomeClock::formatTime(moment);
    const QString shownDate = WelcomeClock::formatDate(moment);
    QLocale::setDefault(before);
    QCOMPARE(shownTime, time);
    QCOMPARE(shownDate, date);
}

void TestHomeScreenModel::pinNoticeText()
{
    HomeScreenModel model;
    // Checked with no AuthBloc set, so the text does not depend on any login.
    QCOMPARE(model.pinNoticeText(), QStringLiteral("4  8  2  6"));
}

// Starts a QCoreApplication, so the store, bloc and model all run without a display.
QTEST_GUILESS_MAIN(TestHomeScreenModel)
#include "tst_home_screen_model.moc"
