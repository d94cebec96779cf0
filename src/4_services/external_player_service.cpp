#include "4_services/external_player_service.h"

#include "1_foundation/log.h"
#include "2_data/store/settings.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QCoro/QCoroSignal>

// GIO names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

// The media types a stream address most likely has, the plain video type last: desktops
// always register their player for it, while "http" itself belongs to the web browser.
QStringList mediaTypesFor(const QUrl &url)
{
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    QStringList types;
    if (suffix == u"m3u8")
        types << QStringLiteral("application/vnd.apple.mpegurl") << QStringLiteral("application/x-mpegurl");
    else if (suffix == u"mkv")
        types << QStringLiteral("video/x-matroska");
    else if (suffix == u"avi")
        types << QStringLiteral("video/x-msvideo");
    else if (suffix == u"ts" || suffix.isEmpty())
        types << QStringLiteral("video/mp2t");
    types << QStringLiteral("video/mp4");
    return types;
}

// GIO reads the desktop's default-application settings and starts the program with the address
// as one argument, without a shell.
bool launchDefaultVideoApplication(const QUrl &url, const QString &address)
{
    // The address as formed, not re-encoded: players receive what the panel expects.
    const QByteArray uri = address.toUtf8();
    for (const QString &type : mediaTypesFor(url)) {
        GAppInfo *app = g_app_info_get_default_for_type(type.toUtf8().constData(), FALSE);
        if (!app)
            continue;
        GList uris{const_cast<char *>(uri.constData()), nullptr, nullptr};
        GError *error = nullptr;
        const bool launched = g_app_info_supports_uris(app) && g_app_info_launch_uris(app, &uris, nullptr, &error);
        if (error)
            g_error_free(error);
        g_object_unref(app);
        if (launched)
            return true;
    }
    return false;
}

bool launchKnownPlayer(const QString &address)
{
    for (const char *name : {"mpv", "vlc", "celluloid", "totem"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty() && QProcess::startDetached(program, {address}))
            return true;
    }
    return false;
}

void call(const QJSValue &action)
{
    if (action.isCallable()) {
        QJSValue callable = action;
        callable.call();
    }
}

} // namespace

ExternalPlayerService *ExternalPlayerService::instance()
{
    static ExternalPlayerService *service = [] {
        auto *created = new ExternalPlayerService;
        // The mode may also change through Settings directly (the settings screen).
        connect(Settings::instance(), &Settings::playerModeChanged, created,
                &ExternalPlayerService::playerModeChanged);
        return created;
    }();
    return service;
}

ExternalPlayerService *ExternalPlayerService::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

QString ExternalPlayerService::playerMode() const
{
    return Settings::nameOf(Settings::instance()->playerMode());
}

void ExternalPlayerService::setPlayerMode(const QString &mode)
{
    Settings::instance()->setPlayerMode(Settings::valueOf<Settings::PlayerMode>(mode));
}

void ExternalPlayerService::play(const QJSValue &builtIn, const QString &title, const QString &address,
                                 const QJSValue &onPlay)
{
    playAsync([builtIn] { call(builtIn); }, title, address, [onPlay] { call(onPlay); });
}

QCoro::Task<> ExternalPlayerService::playAsync(std::function<void()> builtIn, QString title, QString address,
                                               std::function<void()> onPlay)
{
    const QString mode = playerMode();
    if (mode == u"external") {
        if (onPlay)
            onPlay();
        launchExternal(address, title);
        co_return;
    }
    if (mode == u"ask") {
        m_choicePending = true;
        Q_EMIT choiceRequested();
        const int choice = co_await qCoro(this, &ExternalPlayerService::choiceMade);
        if (choice == Dismissed)
            co_return;
        if (onPlay)
            onPlay();
        if (choice == External)
            launchExternal(address, title);
        else if (builtIn)
            builtIn();
        co_return;
    }
    if (onPlay)
        onPlay();
    if (builtIn)
        builtIn();
}

void ExternalPlayerService::resolveChoice(int choice)
{
    if (!m_choicePending)
        return;
    m_choicePending = false;
    Q_EMIT choiceMade(choice == BuiltIn || choice == External ? choice : Dismissed);
}

bool ExternalPlayerService::launchExternal(const QString &address, const QString &)
{
    const QUrl url(address);
    const bool launched = url.isValid() && !url.scheme().isEmpty()
        && (launchDefaultVideoApplication(url, address) || launchKnownPlayer(address));
    if (!launched) {
        // The reason only: the address carries the account's password.
        logLine(lcExternal(), QStringLiteral("External player launch error: no video player application found"));
        Q_EMIT notificationRequested(QStringLiteral("No External Player Found"),
                                     QStringLiteral("Please install VLC, MX Player, or another video player app."),
                                     QStringLiteral("#E6EF4444"), 3000);
    }
    return launched;
}
