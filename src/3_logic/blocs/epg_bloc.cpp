#include "3_logic/blocs/epg_bloc.h"

EpgBloc::EpgBloc(IpTvApi &api, QObject *parent)
    : StateHolderOf(EpgState{}, parent), m_api(api), m_lanes(new EpgLaneModel(this))
{
}

void EpgBloc::add(LoadEpgForChannel event)
{
    const EpgState &current = std::get<EpgState>(state());
    if (current.epgMap.contains(event.streamId) || current.loading.value(event.streamId))
        return;
    run(event.streamId);
}

QCoro::Task<> EpgBloc::run(QString streamId)
{
    QPointer<EpgBloc> self(this);
    {
        const EpgState &current = std::get<EpgState>(state());
        QHash<QString, bool> loading = current.loading;
        loading.insert(streamId, true);
        emitState(current.copyWith(std::move(loading)));
    }
    // Lanes after the state: a lane's listeners may ask for guides in turn (a view creating
    // delegates), and must find this one under way. A subscriber may have closed the screen.
    if (!self)
        co_return;
    m_lanes->markLoading(streamId);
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
