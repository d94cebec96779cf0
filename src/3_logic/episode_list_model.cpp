/*
 * Two list models for a series page. SeasonListModel holds the seasons and marks one as current,
 * and EpisodeListModel holds one season's episodes with the series name used to clean their
 * titles. Both replace their whole list through a model reset. Both emit countChanged only when
 * the size differs, so a same-size swap leaves count bindings alone.
 */
#include "3_logic/episode_list_model.h"

#include "3_logic/vod_text.h"

void SeasonListModel::setSeasons(const QList<Season> &seasons)
{
    const bool countChange = seasons.size() != m_seasons.size();
    beginResetModel();
    m_seasons = seasons;
    // A new list always selects its first row; the reset makes views rebuild, so no dataChanged is
    // needed for the current mark.
    m_current = 0;
    endResetModel();
    if (countChange)
        Q_EMIT countChanged();
}

void SeasonListModel::setCurrent(int row)
{
    if (row == m_current)
        return;
    const int old = m_current;
    m_current = row;
    // The old and the new row both get a dataChanged for CurrentRole; the range check skips an old
    // row past a shorter list and a negative row.
    for (const int changed : {old, row})
        if (changed >= 0 && changed < count())
            Q_EMIT dataChanged(index(changed), index(changed), {CurrentRole});
}

QString SeasonListModel::label(const Season &season)
{
    if (season.name)
        return *season.name;
    // With neither a name nor a number the label is just "Season ".
    return QStringLiteral("Season ") + (season.seasonNumber ? QString::number(*season.seasonNumber) : QString());
}

QVariant SeasonListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole: return label(m_seasons.at(index.row()));
    case CurrentRole: return index.row() == m_current;
    default: return {};
    }
}

QHash<int, QByteArray> SeasonListModel::roleNames() const
{
    return {{LabelRole, "label"}, {CurrentRole, "current"}};
}

void EpisodeListModel::setEpisodes(const QList<Episode> &episodes, const QString &seriesName)
{
    const bool countChange = episodes.size() != m_episodes.size();
    beginResetModel();
    m_episodes = episodes;
    m_seriesName = seriesName;
    endResetModel();
    if (countChange)
        Q_EMIT countChanged();
}

QVariant EpisodeListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Episode &episode = m_episodes.at(index.row());
    switch (role) {
    case NumberRole: return index.row() + 1;
    case Qt::DisplayRole:
    case TitleRole: return VodText::cleanEpisodeTitle(episode.title, episode.episodeNum, m_seriesName);
    case DurationRole:
        // A missing duration reads as 0, so absent and zero both give an empty text.
        return episode.duration.value_or(0) >= 1 ? VodText::duration(*episode.duration) : QString();
    case InfoRole: {
        // Panels send an object here as often as a text; its JSON form is nothing to read.
        const QString info = episode.info.value_or(QString()).trimmed();
        return info.startsWith(QLatin1Char('{')) || info.startsWith(QLatin1Char('[')) ? QString() : info;
    }
    case EpisodeIdRole: return episode.id.value_or(QString());
    default: return {};
    }
}

QHash<int, QByteArray> EpisodeListModel::roleNames() const
{
    return {{NumberRole, "number"}, {TitleRole, "title"}, {DurationRole, "durationText"}, {InfoRole, "info"},
            {EpisodeIdRole, "episodeId"}};
}
