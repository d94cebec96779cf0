#pragma once
#include "3_logic/catalogue_list_model.h"
#include "3_logic/state_holder.h"

#include <QQmlEngine>

struct RecentChannelsInitial { static constexpr const char *name = "RecentChannelsInitial"; };
struct RecentChannelsLoading { static constexpr const char *name = "RecentChannelsLoading"; };
struct RecentChannelsSuccess { static constexpr const char *name = "RecentChannelsSuccess"; QList<ChannelLive> channels; };
struct RecentChannelsFailed { static constexpr const char *name = "RecentChannelsFailed"; };

// The live channels the current account played most recently, most recent first.
class RecentChannelsCubit
    : public StateHolder<RecentChannelsInitial, RecentChannelsLoading, RecentChannelsSuccess, RecentChannelsFailed>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one RecentChannelsCubit lives in the application root")
    Q_PROPERTY(CatalogueListModel *channels READ channels CONSTANT)
public:
    explicit RecentChannelsCubit(QObject *parent = nullptr);

    QCoro::Task<> initialData();
    QCoro::Task<> addLive(ChannelLive channel);

    Q_INVOKABLE void load() { initialData(); }
    Q_INVOKABLE void addLiveItem(const QVariantMap &channel);

    CatalogueListModel *channels() { return &m_channels; }

private:
    CatalogueListModel m_channels;
};
