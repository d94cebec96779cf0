#pragma once
#include "3_logic/catalogue_list_model.h"

#include <QElapsedTimer>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <array>

class PlayerEngine;

// One tile of the multi-view grid: its player, the channel it shows and how that stream fares.
class MultiViewTile : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tiles belong to a MultiView")
    Q_MOC_INCLUDE("4_services/player/player_engine.h")
    Q_PROPERTY(int index READ index CONSTANT)
    Q_PROPERTY(PlayerEngine *player READ player CONSTANT)
    Q_PROPERTY(bool filled READ filled NOTIFY channelChanged)
    // The channel's name; empty when it has none.
    Q_PROPERTY(QString channelName READ channelName NOTIFY channelChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // What a tile whose stream failed says; empty otherwise.
    Q_PROPERTY(QString message READ message NOTIFY statusChanged)
    Q_PROPERTY(bool audible READ audible NOTIFY audibleChanged)
public:
    enum class Status {
        Empty,
        Opening,
        Playing,
        Refused,     // the provider refused it while the account's allowance was in use
        Unavailable, // it could not be opened for another reason
        Stalled,     // it played, then nothing more arrived for a while (it may come back)
        Dropped,     // it played, then ended: the connection was lost
    };
    Q_ENUM(Status)

    MultiViewTile(int index, PlayerEngine *player, QObject *parent);

    int index() const { return m_index; }
    PlayerEngine *player() const { return m_player; }
    bool filled() const { return m_channel.isValid(); }
    QString channelName() const { return m_channel.name(); }
    const CatalogueItem &channel() const { return m_channel; }
    Status status() const { return m_status; }
    QString message() const { return m_message; }
    bool audible() const { return m_audible; }
    // Opening, playing or stalled: a connection of the account is in use.
    bool holdsConnection() const
    {
        return m_status == Status::Opening || m_status == Status::Playing || m_status == Status::Stalled;
    }

    void setChannel(const CatalogueItem &channel);
    void setStatus(Status status, const QString &message = {});
    void setAudible(bool audible);

Q_SIGNALS:
    void channelChanged();
    void statusChanged();
    void audibleChanged();

private:
    const int m_index;
    PlayerEngine *const m_player;
    CatalogueItem m_channel;
    Status m_status{Status::Empty};
    QString m_message;
    bool m_audible{false};
};

// What the multi-view screen decides: the layout, four players for the screen's whole life (one
// per tile position, also when the layout uses fewer), which tile is audible, what activating a
// tile does, when the account's connection allowance calls for a warning, and the live stream
// each tile plays. The screen asks the live browser for a channel and hands the result here.
//
// QML: `MultiView { id: view }`; `view.tile(k)`; `view.chooseLayout(3)`; `view.activation(k)`.
class MultiView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // 0 while the layout chooser is shown; otherwise 2, 3 or 4.
    Q_PROPERTY(int layout READ layout NOTIFY layoutChanged)
    // How many tiles the grid shows (0 without a layout).
    Q_PROPERTY(int tileCount READ tileCount NOTIFY layoutChanged)
    Q_PROPERTY(int audioSlot READ audioSlot NOTIFY audioSlotChanged)
    // No tile shows a channel ("Tap to add channel" on tile 0).
    Q_PROPERTY(bool allEmpty READ allEmpty NOTIFY tilesChanged)
    // The account's "max_connections"; 0 when it reports none (no limit known).
    Q_PROPERTY(int maxConnections READ maxConnections CONSTANT)
    // The audio output of all four players ("null" plays silently); empty: the default.
    Q_PROPERTY(QString audioOutput READ audioOutput WRITE setAudioOutput NOTIFY audioOutputChanged)
    // How long a playing tile may go without progress before it says its stream stalled.
    Q_PROPERTY(int stallTimeoutMs READ stallTimeoutMs WRITE setStallTimeoutMs NOTIFY stallTimeoutMsChanged)
public:
    static constexpr int tilePositions = 4;

    enum class Activation {
        None,         // no such tile in the layout
        Pick,         // empty: pick a channel for it
        WarnThenPick, // empty, but the account's streams are all in use: warn first
        MoveAudio,    // filled: it becomes the audio slot
    };
    Q_ENUM(Activation)

    explicit MultiView(QObject *parent = nullptr);
    ~MultiView() override;

    int layout() const { return m_layout; }
    int tileCount() const { return m_layout; }
    int audioSlot() const { return m_audioSlot; }
    bool allEmpty() const;
    int maxConnections() const { return m_maxConnections; }
    QString audioOutput() const { return m_audioOutput; }
    void setAudioOutput(const QString &output);
    int stallTimeoutMs() const { return m_stallTimeoutMs; }
    void setStallTimeoutMs(int ms);

    Q_INVOKABLE MultiViewTile *tile(int index) const;
    // 2, 3 or 4; anything else is ignored.
    Q_INVOKABLE void chooseLayout(int layout);
    // Back to the chooser: no layout, every player stopped, every tile empty. The audio slot and
    // the volumes stay.
    Q_INVOKABLE void clearLayout();
    Q_INVOKABLE Activation activation(int index) const;
    // The warning shown before filling one tile more than the account allows.
    Q_INVOKABLE QString limitWarning() const;
    // Only this tile's player is heard (the user's choice: a stream still opening no longer takes
    // the sound when it opens).
    Q_INVOKABLE void setAudioSlot(int index);
    // The picker's result for a tile: a live channel plays there, anything else is only logged.
    Q_INVOKABLE void pickResult(int index, const QVariant &result);
    // Plays a live channel in a tile; the tile gets the sound once its stream is open, unless
    // another tile was filled or chosen for the sound since. Nothing happens without a current
    // account or a stream id.
    Q_INVOKABLE void playChannel(int index, const CatalogueItem &channel);

Q_SIGNALS:
    void layoutChanged();
    void audioSlotChanged();
    void tilesChanged();
    void audioOutputChanged();
    void stallTimeoutMsChanged();

private:
    void onOpened(int index, bool ok);
    // Once a tile plays, its stream is watched: progress, a stall, the end.
    void onProgress(int index);
    void onPlayingChanged(int index);
    void checkStalls();
    void applyAudioSlot(int index);
    int connectionsInUse(int except) const;

    std::array<MultiViewTile *, tilePositions> m_tiles{};
    int m_layout{0};
    int m_audioSlot{0};
    // The tile filled last, which takes the sound when its stream opens; -1: none waiting.
    int m_pendingAudio{-1};
    int m_maxConnections{0};
    QString m_audioOutput;
    int m_stallTimeoutMs{10000};
    // When each tile's stream last moved on.
    std::array<QElapsedTimer, tilePositions> m_progress{};
    QTimer m_stallCheck;
};
