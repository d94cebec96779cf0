#pragma once
#include "2_data/models/serie_details.h"

#include <QAbstractListModel>
#include <QQmlEngine>

// The seasons of a series page, by label: the season's "name", or "Season " and its number.
// Roles: label, current (the season shown).
class SeasonListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Seasons belong to a series page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, CurrentRole };
    Q_ENUM(Role)
    using QAbstractListModel::QAbstractListModel;

    void setSeasons(const QList<Season> &seasons);
    void setCurrent(int row);
    const QList<Season> &seasons() const { return m_seasons; }
    static QString label(const Season &season);

    int count() const { return int(m_seasons.size()); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Season> m_seasons;
    int m_current{0};
};

// The episodes of the season shown, in the panel's order. Roles: number (the position plus
// one, not "episode_num"), title (cleaned of the series name), durationText (empty below one
// second), info, episodeId.
class EpisodeListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Episodes belong to a series page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { NumberRole = Qt::UserRole + 1, TitleRole, DurationRole, InfoRole, EpisodeIdRole };
    Q_ENUM(Role)
    using QAbstractListModel::QAbstractListModel;

    void setEpisodes(const QList<Episode> &episodes, const QString &seriesName);
    const QList<Episode> &episodes() const { return m_episodes; }

    int count() const { return int(m_episodes.size()); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<Episode> m_episodes;
    QString m_seriesName;
};
