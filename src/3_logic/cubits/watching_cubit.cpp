#include "3_logic/cubits/watching_cubit.h"

#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString moviesKey = QStringLiteral("movies");
const QString seriesKey = QStringLiteral("series");
} // namespace

// The lists start from what is stored, so a new entry extends the record of earlier runs
// instead of overwriting it with only this run's entries.
WatchingCubit::WatchingCubit(QObject *parent)
    : StateHolderOf(WatchingState{decodeList(watchingLocale().read(moviesKey)),
                                  decodeList(watchingLocale().read(seriesKey))},
                    parent)
{
}

QList<WatchingModel> WatchingCubit::decodeList(const QJsonValue &storedText)
{
    QList<WatchingModel> list;
    const QJsonDocument doc = QJsonDocument::fromJson(storedText.toString().toUtf8());
    for (const QJsonValue &value : doc.array()) {
        if (!value.isObject())
            continue;
        list << WatchingModel::fromJson(value.toObject());
    }
    return list;
}

WatchingModel WatchingCubit::fromMap(const QVariantMap &map)
{
    return WatchingModel::fromJson(QJsonObject::fromVariantMap(map));
}

QCoro::Task<> WatchingCubit::addMovie(WatchingModel entry)
{
    return add(std::move(entry), true);
}

QCoro::Task<> WatchingCubit::addSerie(WatchingModel entry)
{
    return add(std::move(entry), false);
}

QCoro::Task<> WatchingCubit::add(WatchingModel entry, bool movie)
{
    const WatchingState &current = std::get<WatchingState>(state());
    QList<WatchingModel> list{entry};
    for (const WatchingModel &old : movie ? current.movies : current.series)
        if (old.streamId != entry.streamId)
            list << old;
    QJsonArray array;
    for (const WatchingModel &item : list)
        array.append(item.toJson());
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    // Looked up at each write, like every other store user, so it is the container open now.
    co_await watchingLocale().write(movie ? moviesKey : seriesKey, text);
    const WatchingState &now = std::get<WatchingState>(state());
    emitState(movie ? WatchingState{list, now.series} : WatchingState{now.movies, list});
}
