#pragma once
#include "3_logic/state_holder.h"
#include "2_data/models/watching_model.h"

#include <QQmlEngine>

struct WatchingState
{
    static constexpr const char *name = "WatchingState";
    QList<WatchingModel> movies; // most recently played first
    QList<WatchingModel> series; // episodes, most recently played first
};

// The continue-watching record of movies and episodes played from their details screens.
class WatchingCubit : public TESSEL_STATE_HOLDER(StateHolderBase, StateHolder<WatchingState>)
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The one WatchingCubit lives in the application root")
    Q_PROPERTY(Status status READ status NOTIFY stateEmitted)
public:
    enum class Status { WatchingState };
    Q_ENUM(Status)

    explicit WatchingCubit(QObject *parent = nullptr);

    Status status() const { return statusAs<Status>(); }

    QCoro::Task<> addMovie(WatchingModel entry);
    QCoro::Task<> addSerie(WatchingModel entry);

    // QML: the details screens report what the player returned.
    Q_INVOKABLE void addMovieEntry(const QVariantMap &entry) { addMovie(fromMap(entry)); }
    Q_INVOKABLE void addSerieEntry(const QVariantMap &entry) { addSerie(fromMap(entry)); }

    static QList<WatchingModel> decodeList(const QJsonValue &storedText);

private:
    static WatchingModel fromMap(const QVariantMap &map);
    QCoro::Task<> add(WatchingModel entry, bool movie);
};
