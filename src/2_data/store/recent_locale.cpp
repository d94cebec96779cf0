/*
 * Keeps each account's recently played live channels in the "recents" container, newest first, at
 * most maxEntries long.
 */
#include "2_data/store/recent_locale.h"

#include "2_data/store/locale_api.h"
#include "2_data/store/stored_list.h"

QCoro::Task<QList<ChannelLive>> RecentLocale::getRecentLive(QString accountId)
{
    co_return StoredList::decode<ChannelLive>(StoredList::readArray(recentLocale(), _key(accountId)));
}

QCoro::Task<> RecentLocale::saveRecentLive(ChannelLive channel, QString accountId)
{
    StoreContainer &store = recentLocale();
    const QString key = _key(accountId);
    const QJsonArray list = StoredList::readArray(store, key);
    const QString id = channel.streamId.value_or(QString());
    // The new channel goes first, and any older entry with the same stream_id is dropped; a
    // channel without one uses an empty id.
    QJsonArray updated{channel.toJson()};
    for (const QJsonValue &element : list)
        if (StoredList::identity(element, QStringLiteral("stream_id")) != id)
            updated.append(element);
    while (updated.size() > maxEntries)
        updated.removeLast();
    co_await store.write(key, updated);
}
