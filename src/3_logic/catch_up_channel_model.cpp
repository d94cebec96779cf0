/*
 * Keeps the live channels that have a catch-up archive, ordered by number, and shows those whose
 * lower-cased name contains the lower-cased query. load() marks the model as loading and starts
 * fetch(), which awaits the live-channel request and passes the list to setChannels() or the
 * caught error's text to setFailed(). Every change (query, loading, end of a fetch) goes through
 * rebuild(), which recomputes the visible rows and the status in one model reset and then emits
 * statusChanged, so count and message follow. m_fetching keeps a second load() from starting a
 * parallel fetch.
 */
#include "3_logic/catch_up_channel_model.h"

#include "1_foundation/app_error.h"
#include "1_foundation/log.h"
#include "2_data/api/ip_tv_api.h"

#include <QPointer>

#include <algorithm>

CatchUpChannelModel::CatchUpChannelModel(QObject *parent) : QAbstractListModel(parent) {}

bool CatchUpChannelModel::qualifies(const ChannelLive &channel)
{
    // A channel with tvArchive 1 and duration 7 qualifies; tvArchive 2, or a duration of 0 or
    // missing, does not.
    return channel.tvArchive.value_or(0) == 1 && channel.tvArchiveDuration.value_or(0) > 0;
}

QList<ChannelLive> CatchUpChannelModel::archiveChannels(QList<ChannelLive> channels)
{
    channels.removeIf([](const ChannelLive &channel) { return !qualifies(channel); });
    // The sort is stable, so channels with equal or missing numbers keep the API's order; numbers
    // 5, missing, 2 become missing (as 0), 2, 5.
    std::stable_sort(channels.begin(), channels.end(), [](const ChannelLive &a, const ChannelLive &b) {
        return a.num.value_or(0) < b.num.value_or(0);
    });
    return channels;
}

QString CatchUpChannelModel::archiveText(qint64 days)
{
    // 1 gives "1 day archive"; 0 and 3 give "0 days archive" and "3 days archive".
    return QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"))
        + QStringLiteral(" archive");
}

QString CatchUpChannelModel::message() const
{
    switch (m_status) {
    case Status::Failed: return m_error;
    case Status::NoMatch: return QStringLiteral("No channels match \"") + m_query + QLatin1Char('"');
    case Status::NoChannels: return QStringLiteral("No channels with Catch-Up support");
    case Status::Loading:
    case Status::Ready: break;
    }
    return {};
}

void CatchUpChannelModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    rebuild();
}

void CatchUpChannelModel::load()
{
    if (m_fetching)
        return;
    m_fetching = true;
    // Loading is set and rebuild() runs before the fetch starts, so the rows empty and the status
    // reads Loading at once, on a retry after a failure too.
    m_loading = true;
    rebuild();
    fetch();
}

QCoro::Task<> CatchUpChannelModel::fetch()
{
    QPointer<CatchUpChannelModel> self(this);
    QList<ChannelLive> channels;
    QString error;
    try {
        IpTvApi api;
        QCoro::Task<QList<ChannelLive>> request = api.getLiveChannels();
        channels = co_await request;
    } catch (...) {
        error = errorText(std::current_exception());
    }
    // Only a null error string counts as success, so an empty error text from errorText() still
    // takes the failure path.
    if (!error.isNull())
        logLine(lcApi(), QStringLiteral("Error fetching catch-up channels: ") + error);
    // The screen may have gone meanwhile, and this model with it.
    if (!self)
        co_return;
    // The flag is cleared only after the self check, because touching members of a destroyed model
    // would be invalid.
    m_fetching = false;
    if (error.isNull())
        setChannels(channels);
    else
        setFailed(error);
}

void CatchUpChannelModel::setChannels(const QList<ChannelLive> &channels)
{
    m_all = archiveChannels(channels);
    m_failed = false;
    m_error.clear();
    m_loading = false;
    rebuild();
}

void CatchUpChannelModel::setFailed(const QString &error)
{
    // The list is cleared on failure so no stale rows stay; rebuild() ranks Failed above
    // NoChannels.
    m_all.clear();
    m_failed = true;
    m_error = error;
    m_loading = false;
    rebuild();
}

void CatchUpChannelModel::rebuild()
{
    QList<ChannelLive> rows;
    if (!m_loading) {
        // The query is lowered once per rebuild; an empty query keeps every channel, and a
        // nameless channel, matched as "", never passes a non-empty query.
        const QString query = m_query.toLower();
        for (const ChannelLive &channel : std::as_const(m_all))
            if (query.isEmpty() || channel.name.value_or(QString()).toLower().contains(query))
                rows << channel;
    }
    // Precedence is Loading, Failed, NoChannels, NoMatch; a failure with the query "abc" shows
    // Failed, not NoMatch.
    Status status = Status::Ready;
    if (m_loading)
        status = Status::Loading;
    else if (m_failed)
        status = Status::Failed;
    else if (m_all.isEmpty())
        status = Status::NoChannels;
    else if (rows.isEmpty())
        status = Status::NoMatch;

    // A full reset is used because any part of the row list may change; statusChanged comes after
    // endResetModel so count and message read the new rows.
    beginResetModel();
    m_rows = std::move(rows);
    m_status = status;
    endResetModel();
    Q_EMIT statusChanged();
}

CatalogueItem CatchUpChannelModel::get(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return CatalogueItem(m_rows.at(row));
}

int CatchUpChannelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant CatchUpChannelModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChannelLive &channel = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: {
        const QString name = channel.name.value_or(QString());
        // Only the display falls back to "Channel"; filtering still sees the empty name.
        return name.isEmpty() ? QStringLiteral("Channel") : name;
    }
    case IdRole: return channel.streamId.value_or(QString());
    case IconRole: return channel.streamIcon.value_or(QString());
    case ArchiveRole: return archiveText(channel.tvArchiveDuration.value_or(0));
    default: return {};
    }
}

QHash<int, QByteArray> CatchUpChannelModel::roleNames() const
{
    return {{NameRole, "name"}, {IdRole, "itemId"}, {IconRole, "icon"}, {ArchiveRole, "archive"}};
}
