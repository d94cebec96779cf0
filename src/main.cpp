#include "core/app_root.h"
#include "core/helpers/log.h"
#include "core/remote_keys.h"
#include "core/router.h"
#include "core/services/autostart_bridge.h"
#include "core/services/single_instance.h"
#include "repository/locale/key_value_store.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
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
    // Remote, keyboard and media keys become one set of keys before any window sees them.
    RemoteKeys::install(&app);
    // mpv refuses to start under a numeric locale other than "C".
    std::setlocale(LC_NUMERIC, "C");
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

    QQmlApplicationEngine engine;
    engine.addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../qml"));
    QObject::connect(&instance, &SingleInstance::raiseRequested, &engine, [&engine] {
        logLine(QStringLiteral("Raise requested by a second launch"));
        for (QObject *object : engine.rootObjects()) {
            if (auto *window = qobject_cast<QWindow *>(object)) {
                window->show();
                window->raise();
                window->requestActivate();
            }
        }
    });

    bool failed = false;
    openContainers().then(
        [&engine] {
            // Through the module's import, so its plug-in (and the screens' resources) load.
            QQmlComponent root(&engine);
            root.setData("import Tessel\nMain {}\n", QUrl());
            QObject *window = root.create();
            if (!window) {
                logLine(QStringLiteral("Start-up failed: ") + root.errorString());
                QCoreApplication::exit(1);
            }
        },
        [&failed](const std::exception &e) {
            logLine(QStringLiteral("Start-up failed: ") + QString::fromUtf8(e.what()));
            failed = true;
            QCoreApplication::exit(1);
        });
    if (failed)
        return 1;
    return app.exec();
}
