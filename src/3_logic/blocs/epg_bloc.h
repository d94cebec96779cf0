#pragma once
#include "3_logic/state_holder.h"
#include "3_logic/epg_lane_model.h"
#include "2_data/api/ip_tv_api.h"

#include "1_foundation/http_client.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QQmlEngine>

struct LoadEpgForChannel { QString streamId; };

struct EpgState
{
    static constexpr const char *name = "EpgState";
    QHash<QString, QList<EpgModel>> epgMap; // an entry may be an empty list
    QHash<QString, bool> loading;

    EpgState copyWith(QHash<QString, bool> newLoading, std::optional<QHash<QString, QList<EpgModel>>> newEpgMap = {}) const
    {
        return EpgState{newEpgMap ? std::move(*newEpgMap) : epgMap, std::move(newLoading)};
    }
};

// The short guides of the channels a guide screen shows, each fetched at most once while the
// screen lives. One per screen, unlike the shared holders.
// Requests queue and at most maxInFlight are sent at once, so a fast scroll through thousands
// of lanes cannot flood the panel. The lane asked for last goes first (it is the one in view);
// a queued lane that left the view (laneLeft) waits until it is asked for again. A request
// once sent is never sent again.
// QML draws from `lanes`, which announces each channel's change on that channel's row alone;
// a binding on stateEmitted would redraw every lane whenever any guide arrives.
class EpgBloc : public TESSEL_STATE_HOLDER(StateHolderBase, StateHolder<EpgState>)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens make theirs with AppRoot.createEpgBloc")
    Q_PROPERTY(Status status READ status NOTIFY stateEmitted)
    Q_PROPERTY(EpgLaneModel *lanes READ lanes CONSTANT)
    Q_PROPERTY(int inFlight READ inFlight NOTIFY inFlightChanged)
    // How long a guide request may take before it is given up: its lane then shows no guide
    // and its slot goes to the next lane, so a panel that stalls on one channel cannot hold
    // the lanes behind it. Not sent again, as any request that was sent.
    Q_PROPERTY(int guideTimeoutMs READ guideTimeoutMs WRITE setGuideTimeoutMs NOTIFY guideTimeoutMsChanged)
public:
    static constexpr int maxInFlight = 6;
    static constexpr int defaultGuideTimeoutMs = 15000;

    // One state: its maps tell what is loading and what has arrived, per channel.
    enum class Status { EpgState };
    Q_ENUM(Status)
    Status status() const { return statusAs<Status>(); }

    explicit EpgBloc(IpTvApi &api, QObject *parent = nullptr);

    void add(LoadEpgForChannel event);
    Q_INVOKABLE void loadEpgForChannel(const QString &streamId) { add(LoadEpgForChannel{streamId}); }
    // The lane left the view: its request, if still queued, waits until the lane is asked for
    // again. A request already sent runs on.
    Q_INVOKABLE void laneLeft(const QString &streamId);

    int inFlight() const { return m_inFlight; }
    int guideTimeoutMs() const { return m_guideTimeoutMs; }
    void setGuideTimeoutMs(int ms);

    EpgLaneModel *lanes() const { return m_lanes; }

    // Not for QML bindings, which could not tell when these change: lanes carry the same flags
    // with notifications.
    bool hasGuide(const QString &streamId) const;
    bool isLoading(const QString &streamId) const;

Q_SIGNALS:
    void inFlightChanged();
    void guideTimeoutMsChanged();

private:
    void sendQueued();
    QCoro::Task<> run(QString streamId);
    QCoro::Task<> fetchGuide(QString streamId, std::shared_ptr<RequestCancel> cancel);
    // Gives up the requests past their time and waits for the next one's.
    void armDeadline();
    IpTvApi &m_api;
    EpgLaneModel *m_lanes;
    // Queued requests, oldest first; ids in m_parked are out of view and not sent.
    QStringList m_queue;
    QSet<QString> m_parked;
    QSet<QString> m_sent;
    int m_inFlight{0};
    int m_guideTimeoutMs{defaultGuideTimeoutMs};
    struct Sent
    {
        QElapsedTimer since;
        std::shared_ptr<RequestCancel> cancel;
    };
    QHash<QString, Sent> m_running;
    QTimer m_deadline;
};
