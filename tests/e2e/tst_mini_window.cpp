// The mini window outside the player screen's tests: closing the main window while it plays
// leaves it playing, and closing it then leaves no window open, which is when the application
// ends (Qt quits after the last open top-level window that no other window owns).
// Real libmpv, real windows under Xvfb, the demo panel's live stream.
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "4_services/player/player_engine.h"
#include "4_services/player/video_item.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// The windows that keep the application running: shown, top-level, owned by no other window.
int openMainWindows()
{
    int count = 0;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && !window->transientParent() && window->type() != Qt::Popup
            && window->type() != Qt::ToolTip && window->type() != Qt::Tool)
            ++count;
    return count;
}

} // namespace

class TestMiniWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outlivesTheMainWindow();
};

void TestMiniWindow::outlivesTheMainWindow()
{
    TestEnvironment env;
    DemoPanelProcess panel;
    QVERIFY(panel.isRunning());
    QQmlEngine qml;
    qml.addImportPath(QStringLiteral(TESSEL_QML_IMPORT_DIR));
    auto main = std::make_unique<QQuickWindow>();
    main->resize(640, 360);
    auto *video = new VideoItem(main->contentItem());
    video->setSize(QSizeF(640, 360));
    main->show();
    PlayerEngine engine;
    engine.setAudioOutput(QStringLiteral("null"));
    video->setEngine(&engine);
    QSignalSpy opened(&engine, &PlayerEngine::opened);
    engine.openLive(panel.baseUrl() + QStringLiteral("/demo/demo/3"));
    QTRY_VERIFY_WITH_TIMEOUT(engine.playing() && video->framesRendered() > 5, 30000);

    QQmlComponent component(&qml);
    component.setData("import Tessel\nMiniPlayerWindow {}", QUrl());
    std::unique_ptr<QObject> created(component.createWithInitialProperties(
        {{QStringLiteral("engine"), QVariant::fromValue(&engine)}}));
    QVERIFY2(created, qPrintable(component.errorString()));
    auto *mini = qobject_cast<QQuickWindow *>(created.get());
    QVERIFY(mini);
    QTRY_VERIFY(mini->isExposed());
    auto *miniVideo = mini->findChild<VideoItem *>(QStringLiteral("miniVideo"));
    QVERIFY(miniVideo);
    QTRY_VERIFY_WITH_TIMEOUT(miniVideo->isActive() && miniVideo->framesRendered() > 5, 30000);
    QVERIFY(mini->flags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(openMainWindows(), 2);

    // The main window goes; the mini window plays on, from the same open stream.
    main->close();
    QTRY_VERIFY(!main->isVisible());
    QCOMPARE(openMainWindows(), 1);
    const int frames = miniVideo->framesRendered();
    const double position = engine.position();
    QTRY_VERIFY_WITH_TIMEOUT(miniVideo->framesRendered() > frames + 25 && engine.position() > position + 1, 30000);
    QCOMPARE(opened.count(), 1);

    // Then it is closed too: no window is left to keep the application.
    mini->close();
    QTRY_COMPARE(openMainWindows(), 0);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    PlayerEngine::initialiseProcess();
    TestMiniWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mini_window.moc"
