#pragma once
#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QCoro/QCoroTask>

#include <optional>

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

    // Carries out the decision: `onPlay` (may be undefined) always runs before playback starts,
    // `builtIn` opens the built-in player. With "ask" nothing runs when the sheet is dismissed.
    Q_INVOKABLE void play(const QJSValue &builtIn, const QString &title, const QString &address,
                          const QJSValue &onPlay = QJSValue());
    QCoro::Task<> playAsync(std::function<void()> builtIn, QString title, QString address,
                            std::function<void()> onPlay);

    // The choice sheet answers here (BuiltIn, External or Dismissed).
    Q_INVOKABLE void resolveChoice(int choice);

    // Opens the address in the desktop's video player: the default application for the
    // stream's media type, else a known player on the path. True when one was started.
    Q_INVOKABLE bool launchExternal(const QString &address, const QString &title = QString());

Q_SIGNALS:
    void playerModeChanged();
    // The root shows the player choice sheet and answers through resolveChoice().
    void choiceRequested();
    void choiceMade(int choice);
    // A transient notification at the bottom of the window.
    void notificationRequested(const QString &title, const QString &message, const QString &color, int durationMs);

private:
    ExternalPlayerService() = default;
    bool m_choicePending{false};
};
