#include "common/demo_panel_process.h"
#include "common/state_recorder.h"
#include "common/test_env.h"
#include "3_logic/blocs/auth_bloc.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"

#include <QtTest>

class TestAuthBloc : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void freshInstallHasNoUser();
    void wrongCredentialsFailAfterTwoSeconds();
    void loginThenLogoutKeepsProfiles();
    void switchSendsNoRequest();
    void deletingCurrentProfileLogsOut();
    void twoLoginsAtOnceBothRun();

private:
    QCoro::Task<std::optional<UserModel>> login(const QString &user, const QString &password);

    std::unique_ptr<DemoPanelProcess> m_panel;
    std::unique_ptr<TestEnvironment> m_env;
    AuthApi m_api;
    std::unique_ptr<AuthBloc> m_bloc;
};

void TestAuthBloc::initTestCase()
{
    m_panel = std::make_unique<DemoPanelProcess>(QStringList{"--account", "demo:demo", "--account", "ann:pw"});
    QVERIFY(m_panel->isRunning());
}

void TestAuthBloc::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_bloc = std::make_unique<AuthBloc>(m_api);
    QCOMPARE(m_bloc->stateName(), QStringLiteral("AuthInitial"));
}

void TestAuthBloc::cleanup()
{
    m_bloc.reset();
    m_env.reset();
}

void TestAuthBloc::freshInstallHasNoUser()
{
    StateRecorder recorder(*m_bloc);
    m_bloc->add(AuthGetUser{});
    QTRY_COMPARE(recorder.names(), QStringList{"AuthFailed"});
    QCOMPARE(recorder.last<AuthFailed>().message, QStringLiteral("User not found"));
    // A stored account that is not an object surfaces as the error's text.
    QCoro::waitFor(locale().write(QStringLiteral("user"), 5));
    m_bloc->add(AuthGetUser{});
    QTRY_COMPARE(recorder.names().size(), 2);
    QVERIFY(recorder.last<AuthFailed>().message.startsWith(QStringLiteral("TypeError: ")));
}

void TestAuthBloc::wrongCredentialsFailAfterTwoSeconds()
{
    StateRecorder recorder(*m_bloc);
    m_bloc->add(AuthLogin{"demo", "wrong", m_panel->baseUrl()});
    QCOMPARE(recorder.names(), QStringList{"AuthLoading"});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.names(), (QStringList{"AuthLoading", "AuthFailed"}), 10000);
    QVERIFY2(recorder.times().at(1) >= 2000, qPrintable(QString::number(recorder.times().at(1))));
    QCOMPARE(recorder.last<AuthFailed>().message, QStringLiteral("Login Failed"));
    QVERIFY(!QCoro::waitFor(LocaleApi::getUser()));
}

void TestAuthBloc::loginThenLogoutKeepsProfiles()
{
    StateRecorder recorder(*m_bloc);
    m_bloc->add(AuthLogin{"demo", "demo", m_panel->baseUrl()});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.names(), (QStringList{"AuthLoading", "AuthSuccess"}), 10000);
    QCOMPARE(recorder.last<AuthSuccess>().user.username(), QStringLiteral("demo"));
    QCOMPARE(m_bloc->user().value("id").toString(), recorder.last<AuthSuccess>().user.id());

    m_bloc->add(AuthLogout{});
    QTRY_COMPARE(recorder.names().last(), QStringLiteral("AuthInitial"));
    m_bloc->add(AuthGetUser{});
    QTRY_COMPARE(recorder.names().last(), QStringLiteral("AuthProfilesLoaded"));
    const auto &loaded = recorder.last<AuthProfilesLoaded>();
    QCOMPARE(loaded.profiles.size(), 1);
    QVERIFY(!loaded.currentUser);
    QCOMPARE(m_bloc->profiles().size(), 1);
}

void TestAuthBloc::switchSendsNoRequest()
{
    const auto ann = QCoro::waitFor(m_api.login("ann", "pw", m_panel->baseUrl()));
    const auto demo = QCoro::waitFor(m_api.login("demo", "demo", m_panel->baseUrl()));
    QVERIFY(ann && demo);
    m_panel->requests(true);

    StateRecorder recorder(*m_bloc);
    m_bloc->add(AuthSwitchProfile{*ann});
    QTRY_COMPARE(recorder.names(), (QStringList{"AuthLoading", "AuthSuccess"}));
    QCOMPARE(recorder.last<AuthSuccess>().user, *ann);
    QCOMPARE(QCoro::waitFor(LocaleApi::getUser()), ann);
    QCOMPARE(m_panel->requests(), QStringList{});
    // The profiles list keeps its order.
    QCOMPARE(LocaleApi::getProfiles(), (QList<UserModel>{*ann, *demo}));
}

void TestAuthBloc::deletingCurrentProfileLogsOut()
{
    const auto ann = QCoro::waitFor(m_api.login("ann", "pw", m_panel->baseUrl()));
    const auto demo = QCoro::waitFor(m_api.login("demo", "demo", m_panel->baseUrl()));
    QVERIFY(ann && demo);

    StateRecorder recorder(*m_bloc);
    // Through the QML entry point, with the account in its JSON form.
    m_bloc->deleteProfile(demo->toJson().toVariantMap());
    QTRY_COMPARE(recorder.names(), QStringList{"AuthProfilesLoaded"});
    const auto &loaded = recorder.last<AuthProfilesLoaded>();
    QCOMPARE(loaded.profiles, QList<UserModel>{*ann});
    QVERIFY(!loaded.currentUser);
    QVERIFY(!locale().hasKey(QStringLiteral("user")));
}

void TestAuthBloc::twoLoginsAtOnceBothRun()
{
    StateRecorder recorder(*m_bloc);
    m_bloc->add(AuthLogin{"demo", "demo", m_panel->baseUrl()});
    m_bloc->add(AuthLogin{"ann", "wrong", m_panel->baseUrl()});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.names().size(), 4, 10000);
    QCOMPARE(recorder.names().mid(0, 2), (QStringList{"AuthLoading", "AuthLoading"}));
    QStringList results = recorder.names().mid(2);
    results.sort();
    QCOMPARE(results, (QStringList{"AuthFailed", "AuthSuccess"}));
    // Both waits ran side by side: serialised handlers would need more than 4 s.
    QVERIFY(recorder.times().at(3) < 4000);
}

QTEST_GUILESS_MAIN(TestAuthBloc)
#include "tst_auth_bloc.moc"
