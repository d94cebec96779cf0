/*
 * Shows one of three channel lists, picked by setSource: the category loader's channels, the
 * favourites' live list or the recents. setHolders connects all three holders, and each emission
 * calls refresh only while its holder is the current source. Favourites emissions also recompute
 * the set of favourite stream ids. refresh reads the source's state into the rows, the loading
 * flag and the placeholder, and setRows resets the model only for a different list. The favourite
 * and selected flags are kept per stream id, and announceRows repaints just the rows whose id
 * changed.
 */
#include "3_logic/live_channel_model.h"

#include "3_logic/blocs/channels_bloc.h"
#include "3_logic/cubits/favorites_cubit.h"
#include "3_logic/cubits/recent_channels_cubit.h"

LiveChannelModel::LiveChannelModel(QObject *parent) : QAbstractListModel(parent) {}

void LiveChannelModel::setHolders(ChannelsBloc *channels, FavoritesCubit *favorites, RecentChannelsCubit *recents)
{
    // Drops every connection from the previous holders so a replaced holder stops driving this
    // model; holders already destroyed read as null and are skipped.
    for (QObject *old : {static_cast<QObject *>(m_channels.data()), static_cast<QObject *>(m_favorites.data()),
                         static_cast<QObject *>(m_recents.data())})
        if (old)
            disconnect(old, nullptr, this, nullptr);
    m_channels = channels;
    m_favorites = favorites;
    m_recents = recents;
    // Each holder redraws the list only while it is the source: a favourite toggled in a
    // category changes hearts, not the rows.
    if (channels)
        connect(channels, &StateHolderBase::stateEmitted, this, [this] {
            if (m_source == Source::Category)
                refresh();
        });
    if (recents)
        connect(recents, &StateHolderBase::stateEmitted, this, [this] {
            if (m_source == Source::Recents)
                refresh();
        });
    if (favorites)
        connect(favorites, &StateHolderBase::stateEmitted, this, [this] {
            favouritesChanged();
            if (m_source == Source::Favorites)
                refresh();
        });
    // The favourite set is rebuilt before the rows, so the first rows already carry their hearts;
    // with null holders both steps clear.
    favouritesChanged();
    refresh();
}

void LiveChannelModel::setSource(Source source)
{
    // refresh runs even when the source is unchanged, so choosing the same source again re-reads
    // its holder; sourceChanged fires only on a real change.
    const bool changed = source != m_source;
    m_source = source;
    refresh();
    if (changed)
        Q_EMIT sourceChanged();
}

void LiveChannelModel::refresh()
{
    QList<ChannelLive> rows;
    bool loading = false;
    QString placeholder;
    // The empty text of the source; set only when its list arrived.
    QString emptyText;
    switch (m_source) {
    case Source::None:
        placeholder = QStringLiteral("Select a category");
        break;
    case Source::Favorites:
        if (const auto *success = m_favorites ? m_favorites->stateAs<FavoritesSuccess>() : nullptr) {
            rows = success->live;
            emptyText = QStringLiteral("No favorite channels");
        } else {
            // Outside success the rows stay empty: loading is true only in the loading state, and
            // any other state gives neither rows, loading nor placeholder.
            loading = m_favorites && m_favorites->stateAs<FavoritesLoading>();
        }
        break;
    case Source::Recents:
        if (const auto *success = m_recents ? m_recents->stateAs<RecentChannelsSuccess>() : nullptr) {
            rows = success->channels;
            emptyText = QStringLiteral("No recent channels");
        } else {
            loading = m_recents && m_recents->stateAs<RecentChannelsLoading>();
        }
        break;
    case Source::Category:
        // Without a channel loader the panel is empty, not loading, and has no placeholder.
        if (!m_channels)
            break;
        if (const auto *success = m_channels->stateAs<ChannelsSuccess>()) {
            // Another browser's list (movies, series) is not ours to show.
            const auto *live = success->catalogue == TypeCategory::live
                ? std::get_if<QList<ChannelLive>>(&success->channels)
                : nullptr;
            // A success for another catalogue leaves both rows and emptyText empty, so the
            // placeholder stays empty as well.
            if (live) {
                rows = *live;
                emptyText = QStringLiteral("No channels");
            }
        } else if (const auto *failed = m_channels->stateAs<ChannelsFailed>()) {
            placeholder = failed->message;
        } else {
            loading = m_channels->stateAs<ChannelsLoading>() != nullptr;
        }
        break;
    }
    // The empty-list text replaces the placeholder only when the list actually arrived: a
    // favourites success with no live channels shows "No favorite channels".
    if (!emptyText.isEmpty() && rows.isEmpty())
        placeholder = emptyText;
    setRows(std::move(rows));
    // loading and placeholder share one signal, emitted once when either of them changes.
    if (loading != m_loading || placeholder != m_placeholder) {
        m_loading = loading;
        m_placeholder = placeholder;
        Q_EMIT statusChanged();
    }
}

void LiveChannelModel::setRows(QList<ChannelLive> rows)
{
    // The holders hand out the same shared list again on unrelated emissions; no reset then.
    if (rows.isSharedWith(m_rows) && rows.size() == m_rows.size())
        return;
    // Any list that is not the same shared data resets the whole model, even at the same size;
    // countChanged fires only when the size differs.
    const bool countChange = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChange)
        Q_EMIT countChanged();
}

void LiveChannelModel::favouritesChanged()
{
    QSet<QString> favourite;
    if (const auto *success = m_favorites ? m_favorites->stateAs<FavoritesSuccess>() : nullptr) {
        for (const ChannelLive &channel : success->live)
            if (channel.streamId)
                favourite.insert(*channel.streamId);
    }
    if (favourite == m_favourite)
        return;
    // Only the rows whose heart changes: both sets minus what they share.
    QSet<QString> changed = favourite;
    // Union minus intersection: old {a, b} and new {b, c} give {a, b, c} minus {b}, which is {a,
    // c}, so only the rows with a and c repaint their hearts.
    changed.unite(m_favourite);
    changed.subtract(QSet<QString>(favourite).intersect(m_favourite));
    m_favourite = std::move(favourite);
    announceRows(changed, FavouriteRole);
}

void LiveChannelModel::setSelectedStreamId(const QString &streamId)
{
    if (streamId == m_selected)
        return;
    // Both the old and the new id repaint; the empty id is removed, so going from "" to "42"
    // announces only the rows with id 42.
    QSet<QString> changed{m_selected, streamId};
    changed.remove(QString());
    m_selected = streamId;
    announceRows(changed, SelectedRole);
    Q_EMIT selectedStreamIdChanged();
}

void LiveChannelModel::announceRows(const QSet<QString> &streamIds, int role)
{
    if (streamIds.isEmpty())
        return;
    // Scans every row, so a stream id shown in several rows gets each of them announced.
    for (int row = 0; row < m_rows.size(); ++row) {
        const OptString &id = m_rows.at(row).streamId;
        if (id && streamIds.contains(*id))
            Q_EMIT dataChanged(index(row), index(row), {role});
    }
}

std::optional<ChannelLive> LiveChannelModel::channel(int row) const
{
    if (row < 0 || row >= count())
        return std::nullopt;
    return m_rows.at(row);
}

CatalogueItem LiveChannelModel::get(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return CatalogueItem(m_rows.at(row));
}

bool LiveChannelModel::isFavourite(int row) const
{
    if (row < 0 || row >= count())
        return false;
    const OptString &id = m_rows.at(row).streamId;
    return id && m_favourite.contains(*id);
}

int LiveChannelModel::indexOf(const QString &streamId) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).streamId == streamId)
            return row;
    return -1;
}

QString LiveChannelModel::displayName(const ChannelLive &channel)
{
    if (channel.name && !channel.name->isEmpty())
        return *channel.name;
    // With no usable name this gives "Channel 7" for number 7, and just "Channel " with a trailing
    // blank when there is no number.
    return QStringLiteral("Channel ") + (channel.num ? QString::number(*channel.num) : QString());
}

int LiveChannelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant LiveChannelModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChannelLive &channel = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole: return displayName(channel);
    case LogoRole: return channel.streamIcon.value_or(QString());
    case IdRole: return channel.streamId.value_or(QString());
    // A row without a number returns an invalid QVariant instead of 0.
    case NumRole: return channel.num ? QVariant(*channel.num) : QVariant();
    case FavouriteRole: return channel.streamId && m_favourite.contains(*channel.streamId);
    // An empty selection marks no row, not even a row whose id is empty.
    case SelectedRole: return channel.streamId && !m_selected.isEmpty() && *channel.streamId == m_selected;
    default: return {};
    }
}

QHash<int, QByteArray> LiveChannelModel::roleNames() const
{
    return {{NameRole, "name"}, {LogoRole, "logo"}, {IdRole, "itemId"},
            {NumRole, "num"},   {FavouriteRole, "isFavourite"}, {SelectedRole, "isSelected"}};
}
