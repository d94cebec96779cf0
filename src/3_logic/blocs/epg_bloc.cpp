#include "3_logic/blocs/epg_bloc.h"

#include <QPointer>

EpgBloc::EpgBloc(IpTvApi &api, QObject *parent)
    : StateHolderOf(EpgState{}, parent), m_api(api), m_lanes(new EpgLaneModel(this))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &EpgBloc::armDeadline);
}

void EpgBloc::setGuideTimeoutMs(int ms)
{
    if (ms <= 0 || ms == m_guideTimeoutMs)
        return;
    m_guideTimeoutMs = ms;
    Q_EMIT guideTimeoutMsChanged();
    armDeadline();
}

void EpgBloc::armDeadline()
{
    qint64 next = -1;
    QList<std::shared_ptr<RequestCancel>> due;
    for (const Sent &sent : std::as_const(m_running)) {
        const qint64 left = m_guideTimeoutMs - sent.since.elapsed();
        if (left > 0)
            next = next < 0 ? left : std::min(next, left);
        else if (!sent.cancel->isCancelled())
            due << sent.cancel;
    }
    if (next < 0)
        m_deadline.stop();
    else
        m_deadline.start(int(next));
    // Last, on copies: a cancelled request may end at once, and what that emits may change
    // the running requests or even close the screen. The guide's rule turns the error into
    // no guide.
    for (const std::shared_ptr<RequestCancel> &cancel : due)
        cancel->cancel();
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
    auto cancel = std::make_shared<RequestCancel>();
    Sent sent{{}, cancel};
    sent.since.start();
    m_running.insert(streamId, std::move(sent));
    armDeadline();
    QCoro::Task<> fetch = fetchGuide(streamId, cancel);
    co_await fetch;
    if (!self)
        co_return;
    m_running.remove(streamId);
    armDeadline();
    --m_inFlight;
    Q_EMIT inFlightChanged();
    sendQueued();
}

QCoro::Task<> EpgBloc::fetchGuide(QString streamId, std::shared_ptr<RequestCancel> cancel)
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
        QCoro::Task<QList<EpgModel>> request = m_api.getEPGbyStreamId(streamId, std::move(cancel));
        const QList<EpgModel> guide = co_await request;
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
