#pragma once
#include "3_logic/state_holder.h"
#include "2_data/api/ip_tv_api.h"

#include <QHash>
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
class EpgBloc : public StateHolder<EpgState>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens make theirs with AppRoot.createEpgBloc")
public:
    explicit EpgBloc(IpTvApi &api, QObject *parent = nullptr);

    void add(LoadEpgForChannel event);
    Q_INVOKABLE void loadEpgForChannel(const QString &streamId) { add(LoadEpgForChannel{streamId}); }

    // The guide of a channel as QML maps (title and description decoded), empty when unknown.
    Q_INVOKABLE QVariantList guide(const QString &streamId) const;
    Q_INVOKABLE bool hasGuide(const QString &streamId) const;
    Q_INVOKABLE bool isLoading(const QString &streamId) const;

private:
    QCoro::Task<> run(QString streamId);
    IpTvApi &m_api;
};
