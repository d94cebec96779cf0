/*
 * Loads the current account's recently played live channels and records a newly played one.
 * initialData emits loading, reads the list from the recent store, fills the list model and emits
 * success with the same list. addLive saves for the account and then starts a reload.
 */
#include "3_logic/cubits/recent_channels_cubit.h"

#include "2_data/store/locale_api.h"
#include "2_data/store/recent_locale.h"


RecentChannelsCubit::RecentChannelsCubit(QObject *parent) : StateHolderOf(RecentChannelsInitial{}, parent) {}

QCoro::Task<> RecentChannelsCubit::initialData()
{
    emitState(RecentChannelsLoading{});
    try {
        const std::optional<UserModel> user = co_await LocaleApi::getUser();
        if (!user) {
            emitState(RecentChannelsFailed{});
            co_return;
        }
        const QString id = user->id();
        QList<ChannelLive> channels = co_await RecentLocale::getRecentLive(id);
        // The model is filled before the list is moved into the success state.
        m_channels.setRows(channels);
        emitState(RecentChannelsSuccess{std::move(channels)});
    } catch (...) {
        // Any exception, or having no account, ends in the failed state with the previous model
        // rows kept.
        emitState(RecentChannelsFailed{});
    }
}

QCoro::Task<> RecentChannelsCubit::addLive(ChannelLive channel)
{
    const std::optional<UserModel> user = co_await LocaleApi::getUser();
    if (!user)
        co_return;
    const QString id = user->id();
    co_await RecentLocale::saveRecentLive(channel, id);
    // The reload is not awaited, so addLive completes before the list is read again.
    initialData();
}

void RecentChannelsCubit::addLiveItem(const CatalogueItem &channel)
{
    if (const auto *live = channel.as<ChannelLive>())
        addLive(*live);
}
