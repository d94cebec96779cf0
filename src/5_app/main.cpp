#include "5_app/app_root.h"
#include "1_foundation/log.h"
#include "5_app/qml_engine_setup.h"
#include "5_app/remote_keys.h"
#include "5_app/router.h"
#include "4_services/autostart_bridge.h"
#include "5_app/single_instance.h"
#include "5_app/ui/first_run.h"
#include "2_data/store/key_value_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QLockFile>
#include <QLoggingCategory>
#include <QWindow>
#include <QCoro/QCoroTask>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>


namespace {

// The containers are opened one after another before the root mounts.
QCoro::Task<> openContainers()
{
    for (const QString &name : {KeyValueStore::defaultContainer, QStringLiteral("favorites"),
                                QStringLiteral("watching"), QStringLiteral("settings"),
                                QStringLiteral("recents")})
        co_await KeyValueStore::open(name);
}

bool hasArgument(int argc, char *argv[], const char *name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// "--reset-data [--yes]": removes the player's data directory, after a y/N question on the
// terminal, so the next start is a first start. Only that one directory is ever removed.
// Runs before any display is opened, so it also works over ssh.
int resetData(bool confirmed)
{
    QCoreApplication::setApplicationName(QStringLiteral("tessel-player"));
    const QString directory = QDir::cleanPath(KeyValueStore::directory());
    const QFileInfo info(directory);
    const QByteArray shown = QFile::encodeName(directory);
    // The store path always ends in the application's name; anything else is not ours to remove.
    if (!info.isAbsolute() || info.fileName() != QStringLiteral("tessel-player")) {
        std::fprintf(stderr, "tessel-player: refusing to remove %s: not the player's data directory\n", shown.constData());
        return 2;
    }
    if (info.isSymLink()) {
        std::fprintf(stderr, "tessel-player: %s is a symbolic link; remove it yourself if you mean to\n", shown.constData());
        return 2;
    }
    if (!info.exists()) {
        std::printf("Nothing to remove: %s does not exist.\n", shown.constData());
        return 0;
    }
    if (!info.isDir()) {
        std::fprintf(stderr, "tessel-player: %s is not a directory\n", shown.constData());
        return 2;
    }
    QLockFile lock(directory + QStringLiteral("/instance.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        std::fprintf(stderr, "tessel-player: the player is running with %s; close it first\n", shown.constData());
        return 1;
    }
    if (!confirmed) {
        if (!isatty(STDIN_FILENO)) {
            std::fprintf(stderr, "tessel-player: --reset-data asks on a terminal; add --yes to reset without asking\n");
            return 2;
        }
        std::printf("This removes every account, profile, favourite and setting of Tessel Player in\n"
                    "  %s\nRemove it? [y/N] ", shown.constData());
        std::fflush(stdout);
        std::string answer;
        std::getline(std::cin, answer);
        if (answer != "y" && answer != "Y" && answer != "yes" && answer != "Yes") {
            std::printf("Nothing removed.\n");
            return 1;
        }
    }
    std::error_code error;
    // remove_all removes symbolic links inside, never what they point to.
    std::filesystem::remove_all(std::filesystem::path(shown.toStdString()), error);
    if (error) {
        std::fprintf(stderr, "tessel-player: cannot remove %s: %s\n", shown.constData(), error.message().c_str());
        return 1;
    }
    std::printf("Removed %s. The next start is a first start.\n", shown.constData());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (hasArgument(argc, argv, "--reset-data"))
        return resetData(hasArgument(argc, argv, "--yes"));
    // Word suggestions of the on-screen keyboard need a Hunspell dictionary that few systems
    // have; typing works without one, so its warning on every keyboard is noise. Rules from
    // QT_LOGGING_RULES or QT_LOGGING_CONF still take precedence over this one.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.virtualkeyboard.hunspell.warning=false"));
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
    // The installed desktop entry: desktops match windows and media controls to its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.tesselplayer.TesselPlayer"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));

    // "--autostart" (the autostart entry's flag) skips the splash's wait; the scheduled-task
    // flags ("--scheduled-task-id=…", "--callback-handle=…") need no handling.
    if (FirstRun::isAutostartLaunch(QCoreApplication::arguments().mid(1))) {
        FirstRun::setAutostarted(true);
        logLine(lcApp(), QStringLiteral("Started by the autostart entry"));
    }

    SingleInstance instance(KeyValueStore::directory());
    if (!instance.claim())
        return 0;

    // The host registers the autostart plug-in; the Auto-Start switch calls its channel.
    loadAutostartPlugin();

    QQmlEngine engine;
    setUpQmlEngine(&engine, QCoreApplication::applicationDirPath() + QStringLiteral("/../qml"));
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
