#pragma once
#include "2_data/models/movie_detail.h"
#include "2_data/models/serie_details.h"
#include "2_data/models/watching_model.h"
#include "3_logic/catalogue_list_model.h"
#include "3_logic/cubits/watching_cubit.h"
#include "3_logic/episode_list_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

// What the movie and series pages share: their item, the details request, playback through the
// player service with the continue-watching record written from the player's result, and the
// resume offer read from that record.
class VodDetailsBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CatalogueItem item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(WatchingCubit *watchingCubit READ watchingCubit WRITE setWatchingCubit NOTIFY watchingCubitChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY detailsChanged)
    // "Resume from 42:10" (series: with the episode, "Resume S1:E3 from 42:10"); empty: no offer.
    Q_PROPERTY(QString resumeLabel READ resumeLabel NOTIFY resumeChanged)
public:
    using QObject::QObject;

    CatalogueItem item() const { return m_item; }
    void setItem(const CatalogueItem &item);
    WatchingCubit *watchingCubit() const { return m_watching; }
    void setWatchingCubit(WatchingCubit *cubit);
    bool loading() const { return m_loading; }
    QString resumeLabel() const { return m_resumeLabel; }

    // Sends the details request (once).
    Q_INVOKABLE void start();
    // Plays the last watched item from where it was left; false when there is none.
    Q_INVOKABLE virtual bool resume() = 0;

    // A continue-watching entry from what the player returned ([position, duration] in seconds);
    // none for a result that is no list, is empty, or holds no usable position. A position
    // under one second is none too: nothing was watched, and an earlier entry must stay.
    static std::optional<WatchingModel> entryFromResult(const QVariant &result, const WatchingModel &base);
    // Whether an entry is worth resuming: past the first second, and not at the very end.
    static bool resumable(const WatchingModel &entry);

Q_SIGNALS:
    void itemChanged();
    void watchingCubitChanged();
    void detailsChanged();
    void resumeChanged();
    // Something the user should read (a stream that cannot be played).
    void notice(const QString &text);

protected:
    virtual QCoro::Task<> fetch() = 0;
    virtual void updateResume() = 0;
    void setResumeLabel(const QString &label);
    void finishLoading();
    // Plays `address` in the chosen player; its result is written with addMovie or addSerie.
    void play(const QString &title, const QString &address, double startPosition, const WatchingModel &entry,
              bool movie);

    CatalogueItem m_item;
    QPointer<WatchingCubit> m_watching;
    QMetaObject::Connection m_watchingConnection;
    bool m_loading{true};
    bool m_started{false};
    QString m_resumeLabel;
};

// The movie page ("/movie-details"): the texts of its rows and "Watch Now".
//
// QML: MovieDetailsPage { item: movie; watchingCubit: AppRoot.watchingCubit }, then start().
class MovieDetailsPage : public VodDetailsBase
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString poster READ poster NOTIFY itemChanged)
    Q_PROPERTY(QString rating READ rating NOTIFY itemChanged)
    Q_PROPERTY(QString year READ year NOTIFY detailsChanged)
    Q_PROPERTY(QString duration READ duration NOTIFY detailsChanged)
    Q_PROPERTY(QString genre READ genre NOTIFY detailsChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY detailsChanged)
    Q_PROPERTY(QString director READ director NOTIFY detailsChanged)
    Q_PROPERTY(QString cast READ cast NOTIFY detailsChanged)
    Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY detailsChanged)
public:
    explicit MovieDetailsPage(QObject *parent = nullptr);

    QString title() const;
    QString poster() const { return m_item.icon(); }
    QString rating() const { return m_item.rating(); }
    QString year() const;
    QString duration() const;
    QString genre() const;
    QString plot() const;
    QString director() const;
    QString cast() const;
    bool hasDetails() const { return m_details.has_value(); }

    // "Watch Now": from the beginning. False when nothing plays (still loading, or no address).
    Q_INVOKABLE bool watch();
    bool resume() override;

    // For tests: the details as if they had arrived.
    void setDetails(const std::optional<MovieDetail> &details);

protected:
    QCoro::Task<> fetch() override;
    void updateResume() override;

private:
    bool playFrom(double startPosition);
    QString infoText(OptString Info::*field) const;
    std::optional<WatchingModel> m_resumeEntry;
    std::optional<MovieDetail> m_details;
};

// The series page ("/series-details"): its header texts, seasons and episodes, and playing.
//
// QML: SeriesDetailsPage { item: series; watchingCubit: AppRoot.watchingCubit }, then start().
class SeriesDetailsPage : public VodDetailsBase
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY itemChanged)
    Q_PROPERTY(QString cover READ cover NOTIFY itemChanged)
    Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY detailsChanged)
    // "75% Match", or empty when the rating is absent, empty or "0".
    Q_PROPERTY(QString matchText READ matchText NOTIFY detailsChanged)
    Q_PROPERTY(QString year READ year NOTIFY detailsChanged)
    Q_PROPERTY(QString seasonCountText READ seasonCountText NOTIFY detailsChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY detailsChanged)
    Q_PROPERTY(QString cast READ cast NOTIFY detailsChanged)
    Q_PROPERTY(QString genre READ genre NOTIFY detailsChanged)
    // The non-empty backdrop addresses.
    Q_PROPERTY(QStringList backdrops READ backdrops NOTIFY detailsChanged)
    Q_PROPERTY(bool hasFirstEpisode READ hasFirstEpisode NOTIFY detailsChanged)
    Q_PROPERTY(SeasonListModel *seasons READ seasons CONSTANT)
    Q_PROPERTY(EpisodeListModel *episodes READ episodes CONSTANT)
    Q_PROPERTY(int selectedSeason READ selectedSeason WRITE setSelectedSeason NOTIFY selectedSeasonChanged)
    Q_PROPERTY(QString selectedSeasonLabel READ selectedSeasonLabel NOTIFY selectedSeasonChanged)
public:
    explicit SeriesDetailsPage(QObject *parent = nullptr);

    QString title() const;
    QString cover() const { return m_item.icon(); }
    bool hasDetails() const { return m_details.has_value(); }
    QString matchText() const;
    QString year() const;
    QString seasonCountText() const;
    QString plot() const;
    QString cast() const;
    QString genre() const;
    QStringList backdrops() const;
    bool hasFirstEpisode() const { return firstEpisode().has_value(); }
    SeasonListModel *seasons() { return &m_seasons; }
    EpisodeListModel *episodes() { return &m_episodes; }
    int selectedSeason() const { return m_selectedSeason; }
    void setSelectedSeason(int index);
    QString selectedSeasonLabel() const;

    // "Play S1:E1": the first episode of the first season listed.
    Q_INVOKABLE bool playFirst();
    // An episode row of the season shown.
    Q_INVOKABLE bool playEpisode(int row);
    bool resume() override;

    // For tests: the details as if they had arrived.
    void setDetails(const std::optional<SerieDetails> &details);
    // The seasons the page offers: the listed ones, or, when the panel lists none but sends
    // episodes, one per key of the episode map.
    static QList<Season> effectiveSeasons(const SerieDetails &details);
    static QList<Episode> episodesOf(const SerieDetails &details, const Season &season);

Q_SIGNALS:
    void selectedSeasonChanged();

protected:
    QCoro::Task<> fetch() override;
    void updateResume() override;

private:
    std::optional<Episode> firstEpisode() const;
    bool playEpisode(const Episode &episode, double startPosition);

    std::optional<SerieDetails> m_details;
    QList<Season> m_seasonList;
    SeasonListModel m_seasons;
    EpisodeListModel m_episodes;
    int m_selectedSeason{0};
    std::optional<Episode> m_resumeEpisode;
    double m_resumePosition{0};
};
