#pragma once
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

class CatalogueListModel;

// The decisions of the full-screen player, kept out of QML so they can be tested as tables:
// what a key does with the overlay shown or hidden, the duration text, the speed steps and
// labels, volume steps and mute, the picture-mode list, track row labels, and the address of a
// channel chosen from the side list.
class PlayerControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList pictureModes READ pictureModes CONSTANT)
    Q_PROPERTY(int overlayHideMs READ overlayHideMs CONSTANT)
public:
    enum Action {
        ShowOverlay,     // show the overlay (restarts the hide timer)
        RestartTimer,    // restart the hide timer
        TogglePlayPause,
        Play,
        Pause,
        SeekBackward,    // 10 s
        SeekForward,     // 10 s
        VolumeUp,        // + 5, and show the overlay
        VolumeDown,      // - 5, and show the overlay
        Close,           // leave the player
    };
    Q_ENUM(Action)

    struct KeyDecision
    {
        Action action;
        // False: the key goes on to focus movement or the focused button.
        bool consumed;
    };

    static constexpr int hideDelayMs = 10000;
    static constexpr double skipSeconds = 10;
    static constexpr double volumeStep = 5;

    using QObject::QObject;

    // `key` as it reaches QML (remote keys are already mapped to Return, Escape, ...).
    static KeyDecision decideKey(int key, bool overlayVisible, bool live);
    // QML form: {"action": Action, "consumed": bool}.
    Q_INVOKABLE static QVariantMap keyAction(int key, bool overlayVisible, bool live);

    // Whole seconds; "m:ss" below an hour, "h:mm:ss" from one hour on.
    Q_INVOKABLE static QString formatDuration(double seconds);
    // 1.0 -> 1.25 -> 1.5 -> 2.0 -> 1.0; any other rate -> 1.0.
    Q_INVOKABLE static double nextSpeed(double rate);
    // Shortest decimal form with at least one decimal, then "x": 1.0x, 1.25x.
    Q_INVOKABLE static QString speedLabel(double rate);
    // `volume` + `delta`, kept within 0 and 100.
    Q_INVOKABLE static double stepVolume(double volume, double delta);
    // 0 when above 0, else 100: the level before muting is not remembered.
    Q_INVOKABLE static double toggleMuteVolume(double volume);
    Q_INVOKABLE static int nextPictureMode(int index) { return (index + 1) % int(pictureModes().size()); }
    // The track's language, else its title, else `fallback` ("Subtitle", "Audio Track").
    Q_INVOKABLE static QString trackLabel(const QVariantMap &track, const QString &fallback);
    // The live address of a channel of the side list (its `itemId`) for the current account and
    // stream format; empty when there is no current account or no stream id.
    Q_INVOKABLE static QString zapAddress(const QString &streamId);

    // The row `step` places after (or before, when negative) the channel playing now, going
    // round at the ends: the channel is found by its stream id, else by its name (as the side
    // list marks it), else counts as standing before the first row. -1 with fewer than two rows.
    Q_INVOKABLE static int neighbourRow(const CatalogueListModel *channels, const QString &streamId,
                                        const QString &name, int step);

    static QStringList pictureModes();
    static int overlayHideMs() { return hideDelayMs; }
};
