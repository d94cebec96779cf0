#include "5_app/app_root.h"
#include "1_foundation/log.h"
#include "5_app/remote_keys.h"
#include "5_app/router.h"
#include "4_services/autostart_bridge.h"
#include "5_app/single_instance.h"
#include "2_data/store/key_value_store.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QWindow>
#include <QCoro/QCoroTask>

#include <clocale>


namespace {

// The containers are opened one after another before the root mounts.
QCoro::Task<> openContainers()
{
    for (const QString &name : {KeyValueStore::defaultContainer, QStringLiteral("favorites"),
                                QStringLiteral("watching"), QStringLiteral("settings"),
                                QStringLiteral("recents")})
        co_await KeyValueStore::open(name);
}

} // namespace

int main(int argc, char *argv[])
{
    // libmpv renders through OpenGL; the scene graph must use it too.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The on-screen keyboard for remote users; the input method is chosen when the application starts.
    qputenv("QT_IM_MODULE", QByteArrayLiteral("qtvirtualkeyboard"));
    QGuiApplication app(argc, argv);
    // The media engine (loaded later, with the first screen that plays) refuses other numeric
    // locales; set it now, before any other thread runs.
    std::setlocale(LC_NUMERIC, "C");
    // Remote, keyboard and media keys become one set of keys before any window sees them.
    RemoteKeys::install(&app);
    QGuiApplication::setApplicationName(QStringLiteral("tessel-player"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tessel Player"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TESSEL_VERSION));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));

    // The flags the autostart entries put on the command line ("--autostart",
    // "--scheduled-task-id=…", "--callback-handle=…") need no handling: the player simply starts.

    SingleInstance instance(KeyValueStore::directory());
    if (!instance.claim())
        return 0;

    // The host registers the autostart plug-in; the player itself never calls its channel.
    loadAutostartPlugin();

    QQmlEngine engine;
    engine.addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../qml"));
    QPointer<QWindow> mainWindow;
    QObject::connect(&instance, &SingleInstance::raiseRequested, &engine, [&mainWindow] {
        logLine(lcApp(), QStringLiteral("Raise requested by a second launch"));
        if (mainWindow) {
            mainWindow->show();
            mainWindow->raise();
            mainWindow->requestActivate();
        }
    });

    bool failed = false;
    openContainers().then(
        [&engine, &mainWindow] {
            // Through the module's import, so its plug-in (and the screens' resources) load.
            QQmlComponent root(&engine);
            root.setData("import Tessel\nMain {}\n", QUrl());
            // Created in two steps so that the start-up mark is connected before the window's
            // own first-frame work (loading the shell) is.
            QObject *window = root.beginCreate(engine.rootContext());
            if (!window) {
                logLine(lcApp(), QStringLiteral("Start-up failed: ") + root.errorString());
                QCoreApplication::exit(1);
                return;
            }
            if (auto *quickWindow = qobject_cast<QQuickWindow *>(window)) {
                // A mark for start-up measurements; frameSwapped comes from the render thread.
                QObject::connect(quickWindow, &QQuickWindow::frameSwapped, quickWindow,
                                 [] { logLine(lcApp(), QStringLiteral("Start-up: first frame drawn")); },
                                 Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            }
            root.completeCreate();
            window->setParent(&engine);
            mainWindow = qobject_cast<QWindow *>(window);
        },
        [&failed](const std::exception &e) {
            logLine(lcApp(), QStringLiteral("Start-up failed: ") + QString::fromUtf8(e.what()));
            failed = true;
            QCoreApplication::exit(1);
        });
    if (failed)
        return 1;
    return app.exec();
}
