#pragma once
#include "2_data/models/channel_live.h"
#include "3_logic/catalogue_list_model.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QCoro/QCoroTask>

// The archive channel list: every live channel of the account that keeps a catch-up archive,
// by number, filtered by the search query. It fetches the channels itself (load(), again with
// Retry after a failure) and says what the body shows instead of rows.
//
// QML: `CatchUpChannelModel { id: channels }`, then `channels.load()`.
class CatchUpChannelModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    // What stands in place of the rows: the failure's error text, the no-match or the
    // none-qualify text; empty while loading or with rows.
    Q_PROPERTY(QString message READ message NOTIFY statusChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY statusChanged)
public:
    enum class Status {
        Loading,
        Ready,
        NoMatch,    // channels qualify, none passes the query
        NoChannels, // the account has no channel with an archive
        Failed,     // the channel fetch failed: its error, with Retry
    };
    Q_ENUM(Status)

    // name: the channel's name ("Channel" without one); itemId: its stream id; icon: its logo;
    // archive: "N day(s) archive".
    enum Role { NameRole = Qt::UserRole + 1, IdRole, IconRole, ArchiveRole };
    Q_ENUM(Role)

    explicit CatchUpChannelModel(QObject *parent = nullptr);

    // tv_archive 1 with a positive tv_archive_duration (missing counts as 0).
    static bool qualifies(const ChannelLive &channel);
    // The qualifying channels by number, ascending (missing counts as 0); ties keep their order.
    static QList<ChannelLive> archiveChannels(QList<ChannelLive> channels);
    static QString archiveText(qint64 days);

    Status status() const { return m_status; }
    QString message() const;
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    int count() const { return int(m_rows.size()); }

    // Fetches all live channels of the current account; ignored while a fetch runs.
    Q_INVOKABLE void load();
    // The channel of a row, for the programme screen; empty out of range.
    Q_INVOKABLE CatalogueItem get(int row) const;

    // The ends of a fetch (load() calls them; tests feed them directly).
    void setChannels(const QList<ChannelLive> &channels);
    void setFailed(const QString &error);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void statusChanged();
    void queryChanged();

private:
    QCoro::Task<> fetch();
    void rebuild();

    QList<ChannelLive> m_all;
    QList<ChannelLive> m_rows;
    QString m_query;
    QString m_error;
    // Loading until the first fetch ends, and again while a retry runs.
    bool m_loading{true};
    bool m_fetching{false};
    bool m_failed{false};
    Status m_status{Status::Loading};
};
