#pragma once
#include "3_logic/catalogue_list_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>

class ChannelsBloc;
class FavoritesCubit;
class RecentChannelsCubit;

// The live browser's channel panel: the channels of the selected category, of the favourites
// or of the recents, each row with its favourite and selected flags. Shares the holder's list
// (no copy) and reads rows on demand, so a 20,000-channel category costs one reset; a
// favourite or selection change announces only the rows whose flag changed.
class LiveChannelModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Comes from LiveTvBrowser")
    Q_PROPERTY(Source source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    // What stands in place of the list: "Select a category", an empty list's text, the loader's
    // failure message; empty while loading, with rows, or when the state is not ours.
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY statusChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString selectedStreamId READ selectedStreamId WRITE setSelectedStreamId NOTIFY selectedStreamIdChanged)
public:
    enum class Source { None, Favorites, Recents, Category };
    Q_ENUM(Source)

    // name: the channel's name, else "Channel " and its number; logo: stream_icon;
    // itemId: stream_id; isFavourite, isSelected: the row's flags (named apart from the row
    // control's own `favourite` and `selected`, which they are bound to).
    enum Role { NameRole = Qt::UserRole + 1, LogoRole, IdRole, NumRole, FavouriteRole, SelectedRole };
    Q_ENUM(Role)

    explicit LiveChannelModel(QObject *parent = nullptr);

    void setHolders(ChannelsBloc *channels, FavoritesCubit *favorites, RecentChannelsCubit *recents);
    void setSource(Source source);

    Source source() const { return m_source; }
    bool loading() const { return m_loading; }
    QString placeholder() const { return m_placeholder; }
    int count() const { return int(m_rows.size()); }
    QString selectedStreamId() const { return m_selected; }
    void setSelectedStreamId(const QString &streamId);

    const QList<ChannelLive> &rows() const { return m_rows; }
    std::optional<ChannelLive> channel(int row) const;
    Q_INVOKABLE CatalogueItem get(int row) const;
    Q_INVOKABLE bool isFavourite(int row) const;
    // The row of a stream id, -1 when none shows it.
    Q_INVOKABLE int indexOf(const QString &streamId) const;

    // The row's text: its name, or "Channel " and its number.
    static QString displayName(const ChannelLive &channel);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void sourceChanged();
    void statusChanged();
    void countChanged();
    void selectedStreamIdChanged();

private:
    void refresh();
    void favouritesChanged();
    void setRows(QList<ChannelLive> rows);
    void announceRows(const QSet<QString> &streamIds, int role);

    QPointer<ChannelsBloc> m_channels;
    QPointer<FavoritesCubit> m_favorites;
    QPointer<RecentChannelsCubit> m_recents;

    Source m_source{Source::None};
    bool m_loading{false};
    QString m_placeholder{QStringLiteral("Select a category")};
    QList<ChannelLive> m_rows;
    QSet<QString> m_favourite;
    QString m_selected;
};
