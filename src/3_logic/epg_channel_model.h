#pragma once
#include "2_data/models/channel_live.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>

#include <vector>

class EpgBloc;

// The guide grid's channels after the search: the channel column and the lanes both draw
// this list, so they hold the same rows in the same order. A channel matches by its name, or
// by a title of its guide once that guide has arrived; a guide that arrives during a search
// inserts its channel's row in place, so the rest of the grid keeps its delegates.
class EpgChannelModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The guide screen's controller owns it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        StreamIdRole = Qt::UserRole + 1,
        NameRole,    // the shown name: "Channel N" (N its 1-based row) without one
        IconRole,
        InitialRole, // the channel the guide was opened for
        ArchiveRole, // tv_archive is 1
    };
    Q_ENUM(Role)

    explicit EpgChannelModel(QObject *parent = nullptr);

    void setChannels(QList<ChannelLive> channels, const QString &initialStreamId);
    // Titles are searched in this bloc's guides, and arriving guides refilter.
    void setBloc(EpgBloc *bloc);
    QString query() const { return m_query; }
    void setQuery(const QString &query);

    int count() const { return int(m_rows.size()); }
    int sourceCount() const { return int(m_channels.size()); }
    const ChannelLive &channelAt(int row) const { return m_channels.at(m_rows.at(row)); }
    QString streamIdAt(int row) const;
    Q_INVOKABLE int rowOf(const QString &streamId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    bool matches(const ChannelLive &channel, const QString &needle) const;
    void refilter();

    QList<ChannelLive> m_channels;
    QString m_initialStreamId;
    QString m_query;
    QPointer<EpgBloc> m_bloc;
    std::vector<int> m_rows; // indexes into m_channels, ascending
};
