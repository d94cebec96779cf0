#include "3_logic/blocs/epg_bloc.h"

#include "2_data/models/epg_helpers.h"

EpgBloc::EpgBloc(IpTvApi &api, QObject *parent) : StateHolderOf(EpgState{}, parent), m_api(api) {}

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
    } catch (...) {
        if (!self)
            co_return;
        const EpgState &current = std::get<EpgState>(state());
        QHash<QString, bool> loading = current.loading;
        loading.insert(streamId, false);
        emitState(current.copyWith(std::move(loading)));
    }
}

QVariantList EpgBloc::guide(const QString &streamId) const
{
    QVariantList list;
    for (const EpgModel &programme : std::get<EpgState>(state()).epgMap.value(streamId)) {
        QVariantMap entry;
        entry.insert(QStringLiteral("title"), decodeEpgText(programme.title));
        entry.insert(QStringLiteral("description"), decodeEpgText(programme.description));
        if (const auto window = parseEpgWindow(programme.end, programme.start, programme.startTimestamp,
                                               programme.stopTimestamp)) {
            entry.insert(QStringLiteral("start"), window->start);
            entry.insert(QStringLiteral("end"), window->end);
        }
        list << entry;
    }
    return list;
}

bool EpgBloc::hasGuide(const QString &streamId) const
{
    return std::get<EpgState>(state()).epgMap.contains(streamId);
}

bool EpgBloc::isLoading(const QString &streamId) const
{
    return std::get<EpgState>(state()).loading.value(streamId);
}
