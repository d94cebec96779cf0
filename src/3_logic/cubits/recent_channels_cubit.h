/*
 * Declares the recent-channels cubit, its four states and the one list model that QML binds to.
 * The status property follows stateEmitted, while the channels model keeps a fixed address and
 * gets its rows replaced on every successful load.
 */
#pragma once
#include "3_logic/catalogue_list_model.h"
#include "3_logic/state_holder.h"

#include <QQmlEngine>

struct RecentChannelsInitial { static constexpr const char *name = "RecentChannelsInitial"; };
struct RecentChannelsLoading { static constexpr const char *name = "RecentChannelsLoading"; };
// Holds the same list that the channels model shows after a successful load.
struct RecentChannelsSuccess { static constexpr const char *name = "RecentChannelsSuccess"; QList<ChannelLive> channels; };
struct RecentChannelsFailed { static constexpr const char *name = "RecentChannelsFailed"; };

// The live channels the current account played most recently, most recent first.
class RecentChannelsCubit
    : public TESSEL_STATE_HOLDER(
          StateHolderBase,
          StateHolder<RecentChannelsInitial, RecentChannelsLoading, RecentChannelsSuccess, RecentChannelsFailed>)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one RecentChannelsCubit lives in the application root")
    Q_PROPERTY(Status status READ status NOTIFY stateEmitted)
    Q_PROPERTY(CatalogueListModel *channels READ channels CONSTANT)
public:
    // Mirrors the four state types one to one, in name and order.
    enum class Status { RecentChannelsInitial, RecentChannelsLoading, RecentChannelsSuccess, RecentChannelsFailed };
    Q_ENUM(Status)

    explicit RecentChannelsCubit(QObject *parent = nullptr);

    QCoro::Task<> initialData();
    QCoro::Task<> addLive(ChannelLive channel);

    // Starts a reload without awaiting it; the state changes report its progress.
    Q_INVOKABLE void load() { initialData(); }
    // A row of a live list (CatalogueListModel.get); any other kind is ignored.
    Q_INVOKABLE void addLiveItem(const CatalogueItem &channel);

    Status status() const { return statusAs<Status>(); }
    // The address of a member, fixed for the cubit's life, which is why the property is CONSTANT.
    CatalogueListModel *channels() { return &m_channels; }

private:
    // Keeps its last rows when a load fails.
    CatalogueListModel m_channels;
};
