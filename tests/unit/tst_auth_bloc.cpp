#include "common/demo_panel_process.h"
#include "common/state_recorder.h"
#include "common/test_env.h"
#include "3_logic/blocs/auth_bloc.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"

#include <QAbstractItemModelTester>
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
    void profilesModelShowsLoadedProfiles();
    void displayNameGoesWithTheProfile();
    void twoLoginsAtOnceBothRun();
    void cancelledLoginsLeaveNoTrace_data();
    void cancelledLoginsLeaveNoTrace();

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
    QCOMPARE(m_bloc->status(), AuthBloc::Status::AuthInitial);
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
    m_bloc->add(AuthLogin{"demo", "wrong", m_panel->baseUrl(), {}});
    QCOMPARE(recorder.names(), QStringList{"AuthLoading"});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.names(), (QStringList{"AuthLoading", "AuthFailed"}), 10000);
    QVERIFY2(recorder.times().at(1) >= 2000, qPrintable(QString::number(recorder.times().at(1))));
    QCOMPARE(recorder.last<AuthFailed>().message, QStringLiteral("Login Failed"));
    QVERIFY(!QCoro::waitFor(LocaleApi::getUser()));
}

void TestAuthBloc::loginThenLogoutKeepsProfiles()
{
    StateRecorder recorder(*m_bloc);
    m_bloc->add(AuthLogin{"demo", "demo", m_panel->baseUrl(), {}});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.names(), (QStringList{"AuthLoading", "AuthSuccess"}), 10000);
    QCOMPARE(recorder.last<AuthSuccess>().user.username(), QStringLiteral("demo"));
    // What QML reads: the enum through the meta-object, no profiles outside AuthProfilesLoaded.
    QCOMPARE(m_bloc->property("status").value<AuthBloc::Status>(), AuthBloc::Status::AuthSuccess);
    QCOMPARE(m_bloc->profiles()->count(), 0);

    m_bloc->add(AuthLogout{});
    QTRY_COMPARE(recorder.names().last(), QStringLiteral("AuthInitial"));
    m_bloc->add(AuthGetUser{});
    QTRY_COMPARE(recorder.names().last(), QStringLiteral("AuthProfilesLoaded"));
    const auto &loaded = recorder.last<AuthProfilesLoaded>();
    QCOMPARE(loaded.profiles.size(), 1);
    QVERIFY(!loaded.currentUser);
    QCOMPARE(m_bloc->status(), AuthBloc::Status::AuthProfilesLoaded);
    QCOMPARE(m_bloc->profiles()->count(), 1);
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
    m_bloc->add(AuthLoadProfiles{});
    QTRY_COMPARE(recorder.names(), QStringList{"AuthProfilesLoaded"});
    recorder.clear();
    // Through the QML entry point: the profile's row. Out of range sends nothing.
    m_bloc->deleteProfile(2);
    m_bloc->deleteProfile(1);
    QTRY_COMPARE(recorder.names(), QStringList{"AuthProfilesLoaded"});
    const auto &loaded = recorder.last<AuthProfilesLoaded>();
    QCOMPARE(loaded.profiles, QList<UserModel>{*ann});
    QVERIFY(!loaded.currentUser);
    QVERIFY(!locale().hasKey(QStringLiteral("user")));
}

void TestAuthBloc::profilesModelShowsLoadedProfiles()
{
    QAbstractItemModelTester tester(m_bloc->profiles(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto m3u = QCoro::waitFor(m_api.loginM3u("Living room", m_panel->baseUrl() + "/playlist.m3u"));
    const auto ann = QCoro::waitFor(m_api.login("ann", "pw", m_panel->baseUrl()));
    QVERIFY(m3u && ann);

    StateRecorder recorder(*m_bloc);
    m_bloc->add(AuthLoadProfiles{});
    QTRY_COMPARE(recorder.names(), QStringList{"AuthProfilesLoaded"});
    ProfileListModel &model = *m_bloc->profiles();
    const QHash<int, QByteArray> roles = model.roleNames();
    const auto row = [&](int r) {
        QStringList values;
        for (int role : {ProfileListModel::NameRole, ProfileListModel::SubtitleRole, ProfileListModel::ActiveRole})
            values << roles.value(role) + "=" + model.data(model.index(r), role).toString();
        return values.join(' ');
    };
    QCOMPARE(model.count(), 2);
    QCOMPARE(row(0), QStringLiteral("name=Living room subtitle=M3U Playlist active=false"));
    QCOMPARE(row(1), QStringLiteral("name=ann subtitle=demo.tessel.local active=true"));

    // A switch goes through AuthLoading: the list empties, then the new current one is active.
    m_bloc->switchProfile(0);
    QTRY_COMPARE(recorder.names().last(), QStringLiteral("AuthSuccess"));
    QCOMPARE(model.count(), 0);
    m_bloc->loadProfiles();
    QTRY_COMPARE(model.count(), 2);
    QCOMPARE(row(0), QStringLiteral("name=Living room subtitle=M3U Playlist active=true"));
    QCOMPARE(model.data(model.index(1), ProfileListModel::ActiveRole), QVariant(false));
}

void TestAuthBloc::displayNameGoesWithTheProfile()
{
    StateRecorder recorder(*m_bloc);
    ProfileListModel &model = *m_bloc->profiles();
    const auto namesShown = [&] {
        const qsizetype before = recorder.names().size();
        m_bloc->loadProfiles();
        if (!QTest::qWaitFor([&] { return recorder.names().size() > before
                                         && recorder.names().last() == QStringLiteral("AuthProfilesLoaded"); }))
            return QStringList{QStringLiteral("no profiles loaded")};
        QStringList names;
        for (int r = 0; r < model.count(); ++r)
            names << model.data(model.index(r), ProfileListModel::NameRole).toString();
        return names;
    };
    const auto login = [&](const QString &user, const QString &password, const QString &name) {
        const qsizetype before = recorder.names().size();
        m_bloc->add(AuthLogin{user, password, m_panel->baseUrl(), name});
        QTRY_VERIFY_WITH_TIMEOUT(recorder.names().size() >= before + 2, 10000);
        QCOMPARE(recorder.names().last(), QStringLiteral("AuthSuccess"));
    };
    login("demo", "demo", "Kitchen TV");
    login("ann", "pw", "");
    QCOMPARE(namesShown(), (QStringList{"Kitchen TV", "ann"}));
    QCOMPARE(LocaleApi::getProfiles().first().toJson()["display_name"].toString(), "Kitchen TV");
    // The same account again without a name keeps its name and stays one profile; with a new
    // name it is renamed.
    login("demo", "demo", "");
    QCOMPARE(namesShown(), (QStringList{"Kitchen TV", "ann"}));
    login("demo", "demo", "Den");
    QCOMPARE(namesShown(), (QStringList{"Den", "ann"}));
}

void TestAuthBloc::twoLoginsAtOnceBothRun()
{
    StateRecorder recorder(*m_bloc);
    m_bloc->add(AuthLogin{"demo", "demo", m_panel->baseUrl(), {}});
    m_bloc->add(AuthLogin{"ann", "wrong", m_panel->baseUrl(), {}});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.names().size(), 4, 10000);
    QCOMPARE(recorder.names().mid(0, 2), (QStringList{"AuthLoading", "AuthLoading"}));
    QStringList results = recorder.names().mid(2);
    results.sort();
    QCOMPARE(results, (QStringList{"AuthFailed", "AuthSuccess"}));
    // Both waits ran side by side: serialised handlers would need more than 4 s.
    QVERIFY(recorder.times().at(3) < 4000);
}

void TestAuthBloc::cancelledLoginsLeaveNoTrace_data()
{
    QTest::addColumn<bool>("m3u");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("cancelAfterMs");
    // The panel logs a request once answered, so only a silence can be checked for.
    QTest::addColumn<bool>("neverAsked");
    // During the wait before the request: the provider is never asked.
    QTest::newRow("xtream, during the wait") << false << "" << 300 << true;
    // The provider has the request and does not answer; its reply would be a success.
    QTest::newRow("xtream, provider silent") << false << "stalled-reply" << 2600 << false;
    QTest::newRow("playlist, provider silent") << true << "stalled-reply" << 300 << false;
}

void TestAuthBloc::cancelledLoginsLeaveNoTrace()
{
    QFETCH(bool, m3u);
    QFETCH(QString, fault);
    QFETCH(int, cancelAfterMs);
    QFETCH(bool, neverAsked);
    m_panel->clearFaults();
    if (!fault.isEmpty())
        m_panel->setFault(fault);
    m_panel->requests(true);
    StateRecorder recorder(*m_bloc);
    if (m3u)
        m_bloc->add(AuthLoginM3u{"Kitchen", m_panel->baseUrl() + "/playlist.m3u"});
    else
        m_bloc->add(AuthLogin{"demo", "demo", m_panel->baseUrl(), {}});
    QTest::qWait(cancelAfterMs);
    QCOMPARE(recorder.names(), QStringList{"AuthLoading"});
    m_bloc->cancelLogin();
    QTRY_COMPARE(recorder.names(), (QStringList{"AuthLoading", "AuthInitial"}));
    m_panel->clearFaults();
    // Whatever the provider does now, the given-up login stays given up.
    QTest::qWait(2500);
    QCOMPARE(recorder.names(), (QStringList{"AuthLoading", "AuthInitial"}));
    QVERIFY(!QCoro::waitFor(LocaleApi::getUser()));
    QVERIFY(LocaleApi::getProfiles().isEmpty());
    if (neverAsked)
        QCOMPARE(m_panel->requests(), QStringList());
}

QTEST_GUILESS_MAIN(TestAuthBloc)
#include "tst_auth_bloc.moc"
