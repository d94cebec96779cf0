#include "common/test_env.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"
#include "4_services/external_player_service.h"
#include "5_app/router.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// The router's screen results without a window: every screen that leaves the stack reports
// once, whichever way it leaves. The shell that carries the operations out is covered by the
// Qt Quick tests.
class TestRouter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void backDeliversOnceWithTheLastResult();
    void resultSetWhileClosing();
    void replaceAndClearCloseWhatLeaves();
    void completeLeavesOnlyFromTheTop();
    void awaitedResult();
    void builtInPlayerResultReachesThePlayRequest();

private:
    // Each closed screen as "request=result", in the order reported.
    static QStringList closedList(const QSignalSpy &spy);

    std::unique_ptr<TestEnvironment> m_env;
    Router *m_router{nullptr};
    int m_home{0};
};

void TestRouter::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    openAllContainers();
    m_router = Router::instance();
}

void TestRouter::init()
{
    m_home = m_router->clearAndPushNamed(QStringLiteral("/home"));
    QCOMPARE(m_router->depth(), 1);
}

QStringList TestRouter::closedList(const QSignalSpy &spy)
{
    QStringList list;
    for (const QList<QVariant> &arguments : spy) {
        const QVariant result = arguments.at(1).value<QVariant>();
        list << QString::number(arguments.at(0).toInt()) + u'='
                + (result.isValid() ? result.toString() : QStringLiteral("none"));
    }
    return list;
}

void TestRouter::backDeliversOnceWithTheLastResult()
{
    QSignalSpy closed(m_router, &Router::screenClosed);
    const int first = m_router->pushScreen(QStringLiteral("screens/a.qml"));
    const int second = m_router->pushNamed(QStringLiteral("/movies"));
    QVERIFY(first > 0 && second > first);
    QCOMPARE(m_router->stack(), (QStringList{"/home", "screens/a.qml", "/movies"}));
    m_router->setResult(second, QStringLiteral("early"));
    m_router->setResult(second, QStringLiteral("late"));

    m_router->back();
    QCOMPARE(closedList(closed), QStringList{QString::number(second) + "=late"});
    QCOMPARE(m_router->currentRoute(), QStringLiteral("screens/a.qml"));
    // A result for a screen that has gone changes nothing.
    m_router->setResult(second, QStringLiteral("too late"));
    QVERIFY(!m_router->isOnStack(second));

    m_router->back();
    // The first screen stays: Back there reports nothing.
    m_router->back();
    QCOMPARE(closedList(closed), (QStringList{QString::number(second) + "=late", QString::number(first) + "=none"}));
    QCOMPARE(m_router->depth(), 1);
}

void TestRouter::resultSetWhileClosing()
{
    const int request = m_router->pushScreen(QStringLiteral("screens/b.qml"));
    QStringList order;
    QObject context;
    connect(m_router, &Router::screenClosing, &context, [&](int closing) {
        order << QStringLiteral("closing");
        // As a screen does from its closing handler; going back again here must not close twice.
        m_router->setResult(closing, 7);
        m_router->back();
    });
    connect(m_router, &Router::navigate, &context, [&](Router::Operation operation) {
        order << (operation == Router::Operation::Pop ? QStringLiteral("pop") : QStringLiteral("other"));
    });
    connect(m_router, &Router::screenClosed, &context, [&](int closed, const QVariant &result) {
        QCOMPARE(closed, request);
        order << QStringLiteral("closed ") + result.toString();
    });
    m_router->back();
    QCOMPARE(order, (QStringList{"closing", "pop", "closed 7"}));
    QCOMPARE(m_router->depth(), 1);
}

void TestRouter::replaceAndClearCloseWhatLeaves()
{
    const int liveTv = m_router->pushNamed(QStringLiteral("/live-tv"));
    const int lower = m_router->pushScreen(QStringLiteral("screens/c.qml"));
    const int upper = m_router->pushScreen(QStringLiteral("screens/d.qml"));
    m_router->setResult(lower, QStringLiteral("lower"));
    m_router->setResult(upper, QStringLiteral("upper"));
    QSignalSpy closed(m_router, &Router::screenClosed);
    QSignalSpy closing(m_router, &Router::screenClosing);

    const int replacement = m_router->replaceNamed(QStringLiteral("/search"));
    QCOMPARE(closedList(closed), QStringList{QString::number(upper) + "=upper"});
    QCOMPARE(m_router->stack(), (QStringList{"/home", "/live-tv", "screens/c.qml", "/search"}));

    closed.clear();
    m_router->clearAndPushNamed(QStringLiteral("/home"));
    // Top first, each once.
    QCOMPARE(closedList(closed), (QStringList{QString::number(replacement) + "=none", QString::number(lower) + "=lower",
                                              QString::number(liveTv) + "=none", QString::number(m_home) + "=none"}));
    QCOMPARE(closing.size(), 5);
    QCOMPARE(m_router->depth(), 1);
    // Unknown routes push nothing and close nothing.
    QCOMPARE(m_router->replaceNamed(QStringLiteral("/nowhere")), 0);
    QCOMPARE(closed.size(), 4);
    QCOMPARE(m_router->depth(), 1);
}

void TestRouter::completeLeavesOnlyFromTheTop()
{
    QSignalSpy closed(m_router, &Router::screenClosed);
    const int first = m_router->pushScreen(QStringLiteral("screens/e.qml"));
    const int second = m_router->pushScreen(QStringLiteral("screens/e.qml"));
    // Not on top: the result waits for the screen to go.
    m_router->complete(first, QStringLiteral("first"));
    QCOMPARE(m_router->depth(), 3);
    QCOMPARE(closed.size(), 0);
    m_router->complete(second, QStringLiteral("second"));
    m_router->complete(second, QStringLiteral("again"));
    QCOMPARE(closedList(closed), QStringList{QString::number(second) + "=second"});
    m_router->back();
    QCOMPARE(closedList(closed), (QStringList{QString::number(second) + "=second", QString::number(first) + "=first"}));
}

void TestRouter::awaitedResult()
{
    // Two screens awaited at once: each gets its own result, whatever the order they are set in.
    const int lower = m_router->pushScreen(QStringLiteral("screens/f.qml"));
    auto lowerResult = m_router->result(lower);
    QSignalSpy navigated(m_router, &Router::navigate);
    auto upperResult = m_router->pushScreenForResult(QStringLiteral("screens/g.qml"));
    QCOMPARE(navigated.size(), 1);
    const int upper = navigated[0][4].toInt();
    m_router->setResult(lower, QStringLiteral("lower"));
    m_router->complete(upper, QStringLiteral("upper"));
    QCOMPARE(QCoro::waitFor(std::move(upperResult)).toString(), QStringLiteral("upper"));
    QVERIFY(!lowerResult.isReady());
    m_router->back();
    QCOMPARE(QCoro::waitFor(std::move(lowerResult)).toString(), QStringLiteral("lower"));

    // Cleared while awaited: no result.
    auto cleared = m_router->pushScreenForResult(QStringLiteral("screens/h.qml"));
    QTimer::singleShot(0, m_router, [this] { m_router->clearAndPushNamed(QStringLiteral("/home")); });
    QVERIFY(!QCoro::waitFor(std::move(cleared)).isValid());

    // Not on the stack: answered at once.
    QVERIFY(!QCoro::waitFor(m_router->result(lower)).isValid());
}

void TestRouter::builtInPlayerResultReachesThePlayRequest()
{
    auto *service = ExternalPlayerService::instance();
    QCoro::waitFor(settingsLocale().write(QStringLiteral("player_mode"), QStringLiteral("builtin")));
    QSignalSpy navigated(m_router, &Router::navigate);
    QSignalSpy finished(service, &ExternalPlayerService::playFinished);

    const QString address = QStringLiteral("http://127.0.0.1:1/movie/demo/secret/7.mkv");
    const int request = service->play(QStringLiteral("Movie"), address, {{QStringLiteral("isLive"), false}});
    QTRY_COMPARE(m_router->currentRoute(), Router::playerScreenFile());
    QCOMPARE(navigated.size(), 1);
    const QVariantMap properties = navigated[0][3].value<QVariant>().toMap();
    QCOMPARE(properties.value("url").toString(), address);
    QCOMPARE(properties.value("title").toString(), QStringLiteral("Movie"));
    QCOMPARE(properties.value("isLive").toBool(), false);
    const int screen = navigated[0][4].toInt();

    // The player sets its result as it is told it closes.
    QObject context;
    connect(m_router, &Router::screenClosing, &context, [&](int closing) {
        if (closing == screen)
            m_router->setResult(closing, QVariantList{30.0, 60.0});
    });
    m_router->back();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toInt(), request);
    QCOMPARE(finished[0][1].value<QVariant>().toList(), (QVariantList{30.0, 60.0}));
}

QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
