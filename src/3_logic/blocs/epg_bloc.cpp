#include "3_logic/blocs/epg_bloc.h"

#include <QPointer>

EpgBloc::EpgBloc(IpTvApi &api, QObject *parent)
    : StateHolderOf(EpgState{}, parent), m_api(api), m_lanes(new EpgLaneModel(this))
{
}

void EpgBloc::add(LoadEpgForChannel event)
{
    const EpgState &current = std::get<EpgState>(state());
    if (m_sent.contains(event.streamId) || current.epgMap.contains(event.streamId)
        || current.loading.value(event.streamId))
        return;
    if (const qsizetype queued = m_queue.indexOf(event.streamId); queued >= 0) {
        // Back in view: it goes next.
        m_queue.removeAt(queued);
        m_parked.remove(event.streamId);
        m_queue.append(event.streamId);
    } else {
        m_queue.append(event.streamId);
        // The lane exists (and shows it waits) from the first request on.
        m_lanes->markLoading(event.streamId);
    }
    sendQueued();
}

void EpgBloc::laneLeft(const QString &streamId)
{
    if (m_queue.contains(streamId))
        m_parked.insert(streamId);
}

void EpgBloc::sendQueued()
{
    QPointer<EpgBloc> self(this);
    while (self && m_inFlight < maxInFlight) {
        qsizetype next = m_queue.size() - 1;
        while (next >= 0 && m_parked.contains(m_queue.at(next)))
            --next;
        if (next < 0)
            return;
        const QString streamId = m_queue.takeAt(next);
        // Even a fetch that raises is not repeated.
        m_sent.insert(streamId);
        ++m_inFlight;
        Q_EMIT inFlightChanged();
        // Its first states go out before it returns, and their listeners may close the screen.
        run(streamId);
    }
}

QCoro::Task<> EpgBloc::run(QString streamId)
{
    QPointer<EpgBloc> self(this);
    QCoro::Task<> fetch = fetchGuide(streamId);
    co_await fetch;
    if (!self)
        co_return;
    --m_inFlight;
    Q_EMIT inFlightChanged();
    sendQueued();
}

QCoro::Task<> EpgBloc::fetchGuide(QString streamId)
{
    QPointer<EpgBloc> self(this);
    {
        const EpgState &current = std::get<EpgState>(state());
        QHash<QString, bool> loading = current.loading;
        loading.insert(streamId, true);
        emitState(current.copyWith(std::move(loading)));
    }
    // A subscriber may have closed the screen.
    if (!self)
        co_return;
    try {
        const QList<EpgModel> guide = co_await m_api.getEPGbyStreamId(streamId);
        if (!self)
            co_return;
        // Both maps from the state current now, so guides that arrived meanwhile survive.
        const EpgState &current = std::get<EpgState>(state());
        QHash<QString, QList<EpgModel>> epgMap = current.epgMap;
        epgMap.insert(streamId, guide);
        QHash<QString, bool> loading = current.loading;
        loading.insert(streamId, false);
        emitState(current.copyWith(std::move(loading), std::move(epgMap)));
        if (self)
            m_lanes->setGuide(streamId, guide);
    } catch (...) {
        if (!self)
            co_return;
        const EpgState &current = std::get<EpgState>(state());
        QHash<QString, bool> loading = current.loading;
        loading.insert(streamId, false);
        emitState(current.copyWith(std::move(loading)));
        if (self)
            m_lanes->markFailed(streamId);
    }
}

bool EpgBloc::hasGuide(const QString &streamId) const
{
    return std::get<EpgState>(state()).epgMap.contains(streamId);
}

bool EpgBloc::isLoading(const QString &streamId) const
{
    return std::get<EpgState>(state()).loading.value(streamId);
}
