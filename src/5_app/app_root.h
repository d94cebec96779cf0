#pragma once
#include "2_data/api/auth_api.h"
#include "2_data/api/ip_tv_api.h"

#include <QObject>
#include <QQmlEngine>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

class AuthBloc;
class LiveCatyBloc;
class MovieCatyBloc;
class SeriesCatyBloc;
class ChannelsBloc;
class FavoritesCubit;
class WatchingCubit;
class RecentChannelsCubit;
class EpgBloc;

// The root's registry: the provider clients and one instance of each shared state holder,
// created on first lookup and kept for the run. Screens look holders up by type.
class AppRoot : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_MOC_INCLUDE("3_logic/blocs/auth_bloc.h")
    Q_MOC_INCLUDE("3_logic/blocs/category_blocs.h")
    Q_MOC_INCLUDE("3_logic/blocs/channels_bloc.h")
    Q_MOC_INCLUDE("3_logic/cubits/favorites_cubit.h")
    Q_MOC_INCLUDE("3_logic/cubits/recent_channels_cubit.h")
    Q_MOC_INCLUDE("3_logic/cubits/watching_cubit.h")
    Q_MOC_INCLUDE("3_logic/blocs/epg_bloc.h")
    // The shared holders, each created on its first lookup.
    Q_PROPERTY(AuthBloc *authBloc READ authBloc CONSTANT)
    Q_PROPERTY(LiveCatyBloc *liveCatyBloc READ liveCatyBloc CONSTANT)
    Q_PROPERTY(MovieCatyBloc *movieCatyBloc READ movieCatyBloc CONSTANT)
    Q_PROPERTY(SeriesCatyBloc *seriesCatyBloc READ seriesCatyBloc CONSTANT)
    Q_PROPERTY(ChannelsBloc *channelsBloc READ channelsBloc CONSTANT)
    Q_PROPERTY(FavoritesCubit *favoritesCubit READ favoritesCubit CONSTANT)
    Q_PROPERTY(WatchingCubit *watchingCubit READ watchingCubit CONSTANT)
    Q_PROPERTY(RecentChannelsCubit *recentChannelsCubit READ recentChannelsCubit CONSTANT)
public:
    static AppRoot *instance();
    static AppRoot *create(QQmlEngine *, QJSEngine *);

    QString title() const { return QStringLiteral("Tessel Player"); }

    AuthApi &authApi() { return m_authApi; }
    IpTvApi &ipTvApi() { return m_ipTvApi; }

    AuthBloc *authBloc();
    LiveCatyBloc *liveCatyBloc();
    MovieCatyBloc *movieCatyBloc();
    SeriesCatyBloc *seriesCatyBloc();
    ChannelsBloc *channelsBloc();
    FavoritesCubit *favoritesCubit();
    WatchingCubit *watchingCubit();
    RecentChannelsCubit *recentChannelsCubit();

    // The text telling the user that stored data could not be read (the files were set aside),
    // the first time it is asked for in the run; empty otherwise.
    Q_INVOKABLE QString takeStoreNotice();

    // A guide screen's own guide holder (not shared), freed with `owner`.
    Q_INVOKABLE EpgBloc *createEpgBloc(QObject *owner);

    // The one instance of a shared holder; `make` builds it on the first lookup only.
    template<typename T>
    T *holder(const std::function<T *(AppRoot &)> &make)
    {
        auto &slot = m_holders[std::type_index(typeid(T))];
        if (!slot) {
            slot.reset(make(*this));
            // QML must never take ownership of a shared holder.
            QJSEngine::setObjectOwnership(slot.get(), QJSEngine::CppOwnership);
        }
        return static_cast<T *>(slot.get());
    }

private:
    AppRoot() = default;
    AuthApi m_authApi;
    IpTvApi m_ipTvApi;
    std::unordered_map<std::type_index, std::unique_ptr<QObject>> m_holders;
    bool m_storeNoticeTaken{false};
};
