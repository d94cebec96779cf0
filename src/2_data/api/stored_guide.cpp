/*
 * Answers guide requests from the stored XMLTV guide before the provider is asked. Both entry
 * points pick a time window in seconds since the epoch and pass it to lookUp, which reads the
 * current account on the calling thread, then queries the guide store and converts programmes to
 * EpgModel on the thread pool.
 */
#include "2_data/api/stored_guide.h"

#include "2_data/store/guide_store.h"
#include "2_data/store/locale_api.h"

#include <QDateTime>

#include <limits>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

namespace StoredGuide {

namespace {

QCoro::Task<std::optional<QList<EpgModel>>> lookUp(QString streamId, qint64 from, qint64 to)
{
    GuideStore *store = GuideStore::instance();
    std::optional<UserModel> user;
    try {
        user = LocaleApi::currentUser();
    } catch (...) {
        // An unreadable account: the provider's request reports it.
    }
    // No store, no readable account or an empty stream id yields none, so the caller asks the
    // provider.
    if (!store || !user || streamId.isEmpty())
        co_return std::nullopt;
    QFuture<std::optional<QList<EpgModel>>> future =
        QtConcurrent::run([store, account = user->id(), streamId, from, to]() -> std::optional<QList<EpgModel>> {
            const std::optional<QList<GuideProgramme>> stored = store->programmes(account, streamId, from, to);
            // An empty result is none as well, for the same fallback.
            if (!stored || stored->isEmpty())
                return std::nullopt;
            QList<EpgModel> entries;
            entries.reserve(stored->size());
            for (const GuideProgramme &programme : *stored) {
                EpgModel entry = programme.toEpgModel();
                // Empty stored texts become unset values, not empty strings.
                const auto text = [](const QString &value) { return value.isEmpty() ? OptString() : OptString(value); };
                entry.subTitle = text(programme.subTitle);
                entry.category = text(programme.category);
                entry.icon = text(programme.icon);
                entry.episodeNum = text(programme.episode);
                entries.append(std::move(entry));
            }
            return entries;
        });
    std::optional<QList<EpgModel>> entries = co_await future;
    co_return entries;
}

} // namespace

QCoro::Task<std::optional<QList<EpgModel>>> shortGuide(QString streamId)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Four hours back to 26 hours ahead: at now = 100000 the window is 85600 to 193600.
    return lookUp(std::move(streamId), now - 4 * 3600, now + 26 * 3600);
}

QCoro::Task<std::optional<QList<EpgModel>>> fullGuide(QString streamId)
{
    return lookUp(std::move(streamId), 0, std::numeric_limits<qint32>::max() * qint64(4));
}

} // namespace StoredGuide
