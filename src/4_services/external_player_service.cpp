#include "4_services/external_player_service.h"

#include "1_foundation/log.h"
#include "2_data/store/settings.h"
#include "4_services/playlist_handoff.h"

#include <QFileInfo>
#include <QMetaMethod>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <memory>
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

// Header fields that carry credentials.
bool isSecretField(const QString &name)
{
    return name.compare(u"authorization", Qt::CaseInsensitive) == 0
        || name.compare(u"proxy-authorization", Qt::CaseInsensitive) == 0
        || name.compare(u"cookie", Qt::CaseInsensitive) == 0;
}

// One line: a header value must not end early or start a second header in the player's request.
QString oneLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed();
}

// Starts `program` directly when the stream needs headers it takes as options (GIO could only
// pass the address). False when there is nothing to add, so the caller launches as usual.
bool launchWithHeaders(const QString &program, const QString &address, const QString &title)
{
    const QStringList options = ExternalPlayerService::headerArguments(program, StreamHeaders::forAddress(address));
    if (options.isEmpty())
        return false;
    const QString playlist = PlaylistHandoff::create(title, address);
    return QProcess::startDetached(program, options + QStringList{playlist.isEmpty() ? address : playlist});
}

// GIO reads the desktop's default-application settings and starts the program with the address
// as one argument, without a shell.
bool launchDefaultVideoApplication(const QUrl &url, const QString &address, const QString &title)
{
    // The address as formed, not re-encoded: players receive what the panel expects.
    const QByteArray uri = address.toUtf8();
    for (const QString &type : mediaTypesFor(url)) {
        GAppInfo *app = g_app_info_get_default_for_type(type.toUtf8().constData(), FALSE);
        if (!app)
            continue;
        const QString executable = QString::fromUtf8(g_app_info_get_executable(app));
        const QString program = executable.startsWith(QLatin1Char('/')) ? executable : QStandardPaths::findExecutable(executable);
        if (!program.isEmpty() && launchWithHeaders(program, address, title)) {
            g_object_unref(app);
            return true;
        }
        // A player that reads playlists gets one in place of the address, which would otherwise
        // stand on its command line for every local user to read.
        QByteArray handed = uri;
        if (PlaylistHandoff::readsPlaylists(executable)) {
            const QString playlist = PlaylistHandoff::create(title, address);
            if (!playlist.isEmpty())
                handed = QUrl::fromLocalFile(playlist).toEncoded();
        }
        GList uris{handed.data(), nullptr, nullptr};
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

bool launchKnownPlayer(const QString &address, const QString &title)
{
    for (const char *name : {"mpv", "vlc", "celluloid", "totem"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (program.isEmpty())
            continue;
        if (launchWithHeaders(program, address, title))
            return true;
        // Each of them reads a playlist given in place of the address.
        const QString playlist = PlaylistHandoff::create(title, address);
        if (QProcess::startDetached(program, {playlist.isEmpty() ? address : playlist}))
            return true;
    }
    return false;
}

} // namespace

QStringList ExternalPlayerService::headerArguments(const QString &program, const StreamHeaders::Headers &headers)
{
    const QString name = QFileInfo(program).fileName();
    const bool mpv = name == u"mpv";
    const bool vlc = name == u"vlc" || name == u"cvlc";
    if (!mpv && !vlc)
        return {};
    QStringList arguments;
    const QString agent = oneLine(headers.userAgent);
    const QString referrer = oneLine(headers.referrer);
    if (!agent.isEmpty())
        arguments << (mpv ? QStringLiteral("--user-agent=") : QStringLiteral("--http-user-agent=")) + agent;
    if (!referrer.isEmpty())
        arguments << (mpv ? QStringLiteral("--referrer=") : QStringLiteral("--http-referrer=")) + referrer;
    // VLC has no option for further header fields.
    if (!mpv)
        return arguments;
    bool withheld = false;
    for (const QString &line : headers.fields.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString field = oneLine(line);
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        if (isSecretField(field.left(colon).trimmed())) {
            withheld = true;
            continue;
        }
        // "-append" takes one field as it is: a comma in a value does not split it.
        arguments << QStringLiteral("--http-header-fields-append=") + field;
    }
    if (withheld)
        logLine(lcExternal(), QStringLiteral("Credential header fields are not handed to the external player"));
    return arguments;
}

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

void ExternalPlayerService::whenStarting(int request, QObject *context, std::function<void()> action)
{
    auto starting = std::make_shared<QMetaObject::Connection>();
    auto finished = std::make_shared<QMetaObject::Connection>();
    *starting = connect(this, &ExternalPlayerService::playStarting, context, [=](int started) {
        if (started != request)
            return;
        disconnect(*starting);
        action();
    });
    *finished = connect(this, &ExternalPlayerService::playFinished, context, [=](int ended) {
        if (ended != request)
            return;
        disconnect(*starting);
        disconnect(*finished);
    });
}

int ExternalPlayerService::play(const QString &title, const QString &address, const QVariantMap &playerProperties)
{
    const int request = ++m_lastRequest;
    // From the event loop: the caller holds the request number before any signal carries it.
    QTimer::singleShot(0, this, [this, request, title, address, playerProperties] {
        run(request, title, address, playerProperties);
    });
    return request;
}

QCoro::Task<ExternalPlayerService::Choice> ExternalPlayerService::choosePlayer()
{
    // Read at every use: the settings screen may have changed it since the last stream.
    const QString mode = playerMode();
    if (mode == u"external")
        co_return External;
    if (mode != u"ask")
        co_return BuiltIn;
    m_choicePending = true;
    Q_EMIT choiceRequested();
    const int choice = co_await qCoro(this, &ExternalPlayerService::choiceMade);
    co_return Choice(choice);
}

QCoro::Task<> ExternalPlayerService::run(int request, QString title, QString address, QVariantMap playerProperties)
{
    const Choice choice = co_await choosePlayer();
    if (choice == Dismissed) {
        Q_EMIT playFinished(request, QVariant());
        co_return;
    }
    Q_EMIT playStarting(request, choice);
    if (choice == External) {
        launchExternal(address, title);
        Q_EMIT playFinished(request, QVariant());
        co_return;
    }
    // Without an application to open the built-in player (a bare service), nothing would ever
    // answer, so the request ends here.
    if (!isSignalConnected(QMetaMethod::fromSignal(&ExternalPlayerService::builtInRequested))) {
        logLine(lcExternal(), QStringLiteral("No built-in player to open"));
        Q_EMIT playFinished(request, QVariant());
        co_return;
    }
    m_builtInOpen.insert(request);
    Q_EMIT builtInRequested(request, title, address, playerProperties);
}

void ExternalPlayerService::builtInClosed(int request, const QVariant &result)
{
    // Each request finishes once.
    if (m_builtInOpen.remove(request))
        Q_EMIT playFinished(request, result);
}

void ExternalPlayerService::resolveChoice(int choice)
{
    if (!m_choicePending)
        return;
    m_choicePending = false;
    Q_EMIT choiceMade(choice == BuiltIn || choice == External ? choice : Dismissed);
}

bool ExternalPlayerService::launchExternal(const QString &address, const QString &title)
{
    const QUrl url(address);
    const bool launched = url.isValid() && !url.scheme().isEmpty()
        && (launchDefaultVideoApplication(url, address, title) || launchKnownPlayer(address, title));
    if (!launched) {
        // The reason only: the address carries the account's password.
        logLine(lcExternal(), QStringLiteral("External player launch error: no video player application found"));
        Q_EMIT notificationRequested(QStringLiteral("No External Player Found"),
                                     QStringLiteral("Please install VLC, MX Player, or another video player app."),
                                     QStringLiteral("#E6EF4444"), 3000);
    }
    return launched;
}
