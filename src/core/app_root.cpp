/*
 * Gives out the shared state holders, building each one lazily through the templated `holder`
 * registry so that there is at most one instance per type. Holders that talk to a provider are
 * given the root's API client when they are built. The others are built with no arguments.
 */
#include "core/app_root.h"

#include "logic/blocs/auth_bloc.h"
#include "logic/blocs/category_blocs.h"
#include "logic/blocs/channels_bloc.h"
#include "logic/cubits/favorites_cubit.h"
#include "logic/cubits/recent_channels_cubit.h"
#include "logic/cubits/watching_cubit.h"

AppRoot *AppRoot::instance()
{
    // Created on the first call and never deleted, so the holders this object owns live until the
    // process exits.
    static AppRoot *root = new AppRoot;
    return root;
}

AppRoot *AppRoot::create(QQmlEngine *, QJSEngine *)
{
    // The engine receives the same root that C++ looks up, and C++ ownership keeps the engine from
    // deleting it.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

AuthBloc *AppRoot::authBloc()
{
    // The lambda runs only on the first lookup; every later call returns the stored pointer, even
    // if a different builder is passed.
    return holder<AuthBloc>([](AppRoot &root) { return new AuthBloc(root.authApi()); });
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
    // This holder needs no client, so the root argument goes unused.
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
