/*
 * Builds the root's shared state holders lazily: each accessor hands holder a factory that gets
 * the root, so it can pass the provider clients in. instance makes the single root, and create
 * gives that same object to QML. The store notice is handed out once per run.
 */
#include "5_app/app_root.h"

#include "2_data/store/key_value_store.h"

#include "3_logic/guide_refresher.h"
#include "3_logic/blocs/auth_bloc.h"
#include "3_logic/blocs/category_blocs.h"
#include "3_logic/blocs/channels_bloc.h"
#include "3_logic/blocs/epg_bloc.h"
#include "3_logic/cubits/favorites_cubit.h"
#include "3_logic/cubits/recent_channels_cubit.h"
#include "3_logic/cubits/watching_cubit.h"

AppRoot *AppRoot::instance()
{
    // Made on the first call and never deleted, so it lives until the process ends.
    static AppRoot *root = new AppRoot;
    return root;
}

AppRoot *AppRoot::create(QQmlEngine *, QJSEngine *)
{
    // C++ ownership is set before QML gets the pointer, so the engine never frees the root.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

AuthBloc *AppRoot::authBloc()
{
    return holder<AuthBloc>([](AppRoot &root) {
        auto *bloc = new AuthBloc(root.authApi());
        // Logins bring the account's stored programme guide up to date.
        GuideRefresher::instance()->follow(bloc);
        return bloc;
    });
}

LiveCatyBloc *AppRoot::liveCatyBloc()
{
    return holder<LiveCatyBloc>([](AppRoot &root) { return new LiveCatyBloc(root.ipTvApi()); });
}

MovieCatyBloc *AppRoot::movieCatyBloc()
{
    return holder<MovieCatyBloc>([](AppRoot &root) { return new MovieCatyBloc(root.ipTvApi()); });
}

SeriesCatyBloc *AppRoot::seriesCatyBloc()
{
    return holder<SeriesCatyBloc>([](AppRoot &root) { return new SeriesCatyBloc(root.ipTvApi()); });
}

ChannelsBloc *AppRoot::channelsBloc()
{
    return holder<ChannelsBloc>([](AppRoot &root) { return new ChannelsBloc(root.ipTvApi()); });
}

FavoritesCubit *AppRoot::favoritesCubit()
{
    return holder<FavoritesCubit>([](AppRoot &) { return new FavoritesCubit; });
}

WatchingCubit *AppRoot::watchingCubit()
{
    return holder<WatchingCubit>([](AppRoot &) { return new WatchingCubit; });
}

RecentChannelsCubit *AppRoot::recentChannelsCubit()
{
    return holder<RecentChannelsCubit>([](AppRoot &) { return new RecentChannelsCubit; });
}

EpgBloc *AppRoot::createEpgBloc(QObject *owner)
{
    return new EpgBloc(m_ipTvApi, owner);
}

QString AppRoot::takeStoreNotice()
{
    // std::exchange sets the flag and returns its old value, so every later call returns empty,
    // even when the first call found no set-aside files.
    if (std::exchange(m_storeNoticeTaken, true))
        return {};
    const QStringList files = KeyValueStore::setAsideFiles();
    if (files.isEmpty())
        return {};
    return QStringLiteral("Some stored data could not be read. It was kept as %1 in %2.")
        .arg(files.join(QStringLiteral(", ")), KeyValueStore::directory());
}
