#pragma once
#include "3_logic/blocs/category_blocs.h"
#include "3_logic/blocs/channels_bloc.h"
#include "3_logic/catalogue_list_model.h"
#include "3_logic/cubits/favorites_cubit.h"
#include "3_logic/cubits/recent_channels_cubit.h"
#include "3_logic/live_category_model.h"
#include "3_logic/live_channel_model.h"
#include "3_logic/short_guide_model.h"
#include "4_services/parental_control.h"
#include "4_services/stream_urls.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <optional>

class PlayerEngine;

// What the live channel browser decides: which category and channel are selected, what the
// three panels list, which guide the preview panel shows, the preview's one player and how its
// streams are formed and handed to the full-screen player, the timeline's channel list, and
// which names ask for the PIN. One per browser screen; the screen draws it and asks the PIN.
//
// The preview player lives exactly as long as this object. The full-screen player borrows it
// (as `sharedEngine`) and never disposes it.
//
// QML: `LiveTvBrowser { liveCatyBloc: AppRoot.liveCatyBloc; ... }`, then `start()`.
class LiveTvBrowser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("4_services/player/player_engine.h")
    Q_PROPERTY(LiveCatyBloc *liveCatyBloc READ liveCatyBloc WRITE setLiveCatyBloc NOTIFY holdersChanged)
    Q_PROPERTY(ChannelsBloc *channelsBloc READ channelsBloc WRITE setChannelsBloc NOTIFY holdersChanged)
    Q_PROPERTY(FavoritesCubit *favoritesCubit READ favoritesCubit WRITE setFavoritesCubit NOTIFY holdersChanged)
    Q_PROPERTY(RecentChannelsCubit *recentChannelsCubit READ recentChannelsCubit WRITE setRecentChannelsCubit
                   NOTIFY holdersChanged)

    Q_PROPERTY(LiveCategoryModel *categories READ categories CONSTANT)
    Q_PROPERTY(LiveChannelModel *channels READ channels CONSTANT)
    Q_PROPERTY(ShortGuideModel *guide READ guide CONSTANT)
    Q_PROPERTY(PlayerEngine *previewPlayer READ previewPlayer CONSTANT)

    // The category filter; both search fields write it.
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)

    // Empty id: none selected. The name of a pseudo-category carries its current count.
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QString selectedCategoryName READ selectedCategoryName NOTIFY selectedCategoryChanged)

    Q_PROPERTY(bool hasChannel READ hasChannel NOTIFY selectedChannelChanged)
    Q_PROPERTY(CatalogueItem selectedChannel READ selectedChannel NOTIFY selectedChannelChanged)
    // The selected channel's row text ("Channel N" without a name); empty without a channel.
    Q_PROPERTY(QString channelName READ channelName NOTIFY selectedChannelChanged)
    Q_PROPERTY(QString channelLogo READ channelLogo NOTIFY selectedChannelChanged)
    // tv_archive is 1: "View All Catch-up" and "Restart" apply.
    Q_PROPERTY(bool channelHasArchive READ channelHasArchive NOTIFY selectedChannelChanged)

    Q_PROPERTY(PreviewStatus previewStatus READ previewStatus NOTIFY previewStatusChanged)
    // How long the preview may go without a picture (opening or buffering) before it counts as
    // unavailable.
    Q_PROPERTY(int stallTimeoutMs READ stallTimeoutMs WRITE setStallTimeoutMs NOTIFY stallTimeoutMsChanged)

    Q_PROPERTY(bool timelineBusy READ timelineBusy NOTIFY timelineBusyChanged)
    // The channels the timeline was opened with, by number.
    Q_PROPERTY(CatalogueListModel *timelineChannels READ timelineChannels CONSTANT)
public:
    enum class PreviewStatus {
        Idle,        // nothing opened, or stopped
        Opening,     // opened, no picture yet
        Playing,
        Unavailable, // refused, failed or stalled: "Stream unavailable"
    };
    Q_ENUM(PreviewStatus)

    static constexpr int noticeMs = 4000;

    explicit LiveTvBrowser(QObject *parent = nullptr);
    ~LiveTvBrowser() override;

    LiveCatyBloc *liveCatyBloc() const { return m_liveCaty; }
    void setLiveCatyBloc(LiveCatyBloc *bloc);
    ChannelsBloc *channelsBloc() const { return m_channelsBloc; }
    void setChannelsBloc(ChannelsBloc *bloc);
    FavoritesCubit *favoritesCubit() const { return m_favorites; }
    void setFavoritesCubit(FavoritesCubit *cubit);
    RecentChannelsCubit *recentChannelsCubit() const { return m_recents; }
    void setRecentChannelsCubit(RecentChannelsCubit *cubit);

    LiveCategoryModel *categories() { return &m_categoryModel; }
    LiveChannelModel *channels() { return &m_channelModel; }
    ShortGuideModel *guide() { return &m_guide; }
    PlayerEngine *previewPlayer() const { return m_engine; }
    CatalogueListModel *timelineChannels() { return &m_timelineChannels; }

    QString searchQuery() const { return m_categoryModel.query(); }
    void setSearchQuery(const QString &query);

    QString selectedCategoryId() const;
    QString selectedCategoryName() const;
    bool hasChannel() const { return m_channel.has_value(); }
    CatalogueItem selectedChannel() const;
    QString channelName() const;
    QString channelLogo() const;
    bool channelHasArchive() const;

    PreviewStatus previewStatus() const { return m_previewStatus; }
    int stallTimeoutMs() const { return m_stallTimeoutMs; }
    void setStallTimeoutMs(int ms);
    bool timelineBusy() const { return m_timelineBusy; }

    // At the screen's start: the first category that needs no PIN, if the categories are
    // already there; and fresh recents (and favourites, when never loaded).
    Q_INVOKABLE void start();
    // After a frame: with no category selected, the first row (the recents).
    Q_INVOKABLE void selectFirstIfNone();

    // Whether activating a row may go ahead, needs the PIN, or does nothing (no account).
    Q_INVOKABLE ParentalControl::Access categoryAccess(int row) const;
    Q_INVOKABLE ParentalControl::Access channelAccess(int row) const;
    Q_INVOKABLE ParentalControl::Access selectedChannelAccess() const;

    Q_INVOKABLE void selectCategory(int row);
    void selectCategory(const CategoryModel &category);
    // The channel action outside picker mode: select it, ask for its guide, open the preview.
    Q_INVOKABLE void selectChannel(int row);
    void selectChannel(const ChannelLive &channel);
    // The same for a row taken earlier (LiveChannelModel.get), e.g. before the PIN was asked:
    // the list may have changed meanwhile. Items that are not live channels are ignored.
    Q_INVOKABLE void selectChannelItem(const CatalogueItem &channel);
    // Opens the selected channel in the preview again (after the timeline).
    Q_INVOKABLE void reopenPreview();
    Q_INVOKABLE void toggleFavourite(int row);

    // Full-screen playback of the selected channel through the player service; the built-in
    // player borrows the preview. Returns the service's request number, 0 when nothing plays.
    Q_INVOKABLE int playFullScreen();
    // Plays the guide row's programme from the archive, in the preview and then full-screen.
    Q_INVOKABLE void restart(int guideRow);
    // Gathers the timeline's channels; ends with timelineReady() or a notice.
    Q_INVOKABLE void openTimeline();

    // The preview's address of a channel for the current account; none without an account or
    // a stream id.
    static std::optional<QString> liveAddress(const ChannelLive &channel);
    // The archive address of a programme on a channel for `account`.
    static QString catchUpAddress(const StreamAccount &account, const QString &streamId,
                                  const ShortGuideModel::Programme &programme);

    // The guide request's end, for the channel it was asked for.
    void guideArrived(int request, const QList<EpgModel> &entries, const QDateTime &now);

Q_SIGNALS:
    void holdersChanged();
    void searchQueryChanged();
    void selectedCategoryChanged();
    void selectedChannelChanged();
    void previewStatusChanged();
    void stallTimeoutMsChanged();
    void timelineBusyChanged();
    // The timeline may open: the preview is stopped and timelineChannels holds its channels.
    void timelineReady(const QString &initialStreamId);
    // A message bar for the user.
    void notice(const QString &text, int durationMs);

private:
    void wireHolders();
    void openPreview();
    void setPreviewStatus(PreviewStatus status);
    void followEngine();
    QCoro::Task<> fetchGuide(int request, QString streamId);
    QCoro::Task<> runRestart(ShortGuideModel::Programme programme, QString streamId);
    QCoro::Task<> runTimeline();

    QPointer<LiveCatyBloc> m_liveCaty;
    QPointer<ChannelsBloc> m_channelsBloc;
    QPointer<FavoritesCubit> m_favorites;
    QPointer<RecentChannelsCubit> m_recents;

    LiveCategoryModel m_categoryModel;
    LiveChannelModel m_channelModel;
    ShortGuideModel m_guide;
    CatalogueListModel m_timelineChannels;
    PlayerEngine *m_engine{nullptr};

    std::optional<CategoryModel> m_category;
    std::optional<ChannelLive> m_channel;
    int m_guideRequest{0};

    PreviewStatus m_previewStatus{PreviewStatus::Idle};
    int m_stallTimeoutMs{15000};
    QTimer m_stallTimer;
    bool m_timelineBusy{false};
};
