#pragma once
#include "4_services/stream_headers.h"

#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QVariant>
#include <QCoro/QCoroTask>

#include <functional>

// Decides where each stream plays: the built-in player, another application, or ask each time
// (the player mode of Settings, read at every use).
class ExternalPlayerService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString playerMode READ playerMode WRITE setPlayerMode NOTIFY playerModeChanged)
public:
    enum Choice { BuiltIn = 0, External = 1, Dismissed = -1 };
    Q_ENUM(Choice)

    static ExternalPlayerService *instance();
    static ExternalPlayerService *create(QQmlEngine *, QJSEngine *);

    // "builtin", "external" or "ask"; anything else stored reads as "builtin".
    QString playerMode() const;
    void setPlayerMode(const QString &mode);

    // Starts playing one stream where the mode says and returns the request number that the
    // signals below carry. `playerProperties` are the built-in player's screen properties besides
    // url and title (isLive, channel, sharedEngine). With "ask" nothing plays when the sheet is
    // dismissed.
    Q_INVOKABLE int play(const QString &title, const QString &address, const QVariantMap &playerProperties = {});
    // Runs `action` once, when `request` starts playing in either player (the moment to record a
    // recent channel); dropped when the request ends without playing or `context` goes.
    void whenStarting(int request, QObject *context, std::function<void()> action);
    // The decision alone: the player the mode names, or the sheet's answer with "ask".
    QCoro::Task<Choice> choosePlayer();

    // The application reports here what the built-in player it opened for `request` returned.
    Q_INVOKABLE void builtInClosed(int request, const QVariant &result);

    // The choice sheet answers here (BuiltIn, External or Dismissed).
    Q_INVOKABLE void resolveChoice(int choice);

    // Opens the address in the desktop's video player: the default application for the
    // stream's media type, else a known player on the path. True when one was started.
    Q_INVOKABLE bool launchExternal(const QString &address, const QString &title = QString());

    // The request headers a stream needs, as `program`'s own command-line options (each one
    // argument, no shell); empty for programs not known to take them. Credentials (cookies,
    // authorization) stay off the command line, where every local user could read them.
    static QStringList headerArguments(const QString &program, const StreamHeaders::Headers &headers);

Q_SIGNALS:
    void playerModeChanged();
    // The root shows the player choice sheet and answers through resolveChoice().
    void choiceRequested();
    void choiceMade(int choice);
    // The player is chosen and playback is about to start (BuiltIn or External): the moment for
    // the caller's own step before playback, such as recording a recent channel.
    void playStarting(int request, ExternalPlayerService::Choice player);
    // The application opens the built-in player and answers through builtInClosed().
    void builtInRequested(int request, const QString &title, const QString &address, const QVariantMap &playerProperties);
    // Once per request, when it is over: the built-in player's result (for on-demand streams
    // [position, duration] in seconds); invalid after an external launch or a dismissed sheet.
    void playFinished(int request, const QVariant &result);
    // A transient notification at the bottom of the window.
    void notificationRequested(const QString &title, const QString &message, const QString &color, int durationMs);

private:
    ExternalPlayerService() = default;
    QCoro::Task<> run(int request, QString title, QString address, QVariantMap playerProperties);

    bool m_choicePending{false};
    int m_lastRequest{0};
    QSet<int> m_builtInOpen;
};
