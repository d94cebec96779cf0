#pragma once
#include "2_data/models/channel_live.h"

#include <QCoro/QCoroTask>
#include <QList>

// The ten live channels an account played most recently, most recent first ("recents").
class RecentLocale
{
public:
    RecentLocale() = delete;
    static constexpr int maxEntries = 10;

    static QCoro::Task<QList<ChannelLive>> getRecentLive(QString accountId);
    static QCoro::Task<> saveRecentLive(ChannelLive channel, QString accountId);

    static QString _key(const QString &accountId) { return QStringLiteral("recent_live_") + accountId; }
};
