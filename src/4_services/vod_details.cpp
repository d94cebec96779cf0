/*
 * Backs the movie and series details screens. A shared base holds the catalogue item, the watching
 * cubit and the resume label, and each page fetches its details once, derives its texts from them
 * and starts playback in the external player. start() runs fetch() once; every fetch path ends in
 * finishLoading, which clears the loading flag, emits detailsChanged and recomputes the resume
 * entry, as a new item and each watching state also do. play() hands the address to the
 * ExternalPlayerService and, when that request finishes with a usable position, records the entry
 * in the watching cubit as a movie or an episode.
 */
#include "4_services/vod_details.h"

#include "1_foundation/log.h"
#include "2_data/api/ip_tv_api.h"
#include "3_logic/vod_text.h"
#include "4_services/external_player_service.h"
#include "4_services/stream_urls.h"

#include <QJSValue>

#include <cmath>

namespace {

QString resumeTime(double seconds)
{
    // Seconds are truncated toward zero before formatting: 95.9 becomes 95.
    return VodText::duration(qint64(seconds));
}

} // namespace

// ---- shared ----------------------------------------------------------------------------------

void VodDetailsBase::setItem(const CatalogueItem &item)
{
    // An equal item changes nothing; a new one only recomputes the resume entry, because start()
    // fetches no more than once.
    if (item == m_item)
        return;
    m_item = item;
    Q_EMIT itemChanged();
    updateResume();
}

void VodDetailsBase::setWatchingCubit(WatchingCubit *cubit)
{
    if (cubit == m_watching)
        return;
    // Disconnecting first stops the old cubit from updating this page; the label is then
    // recomputed for the new cubit, or cleared when it is null.
    disconnect(m_watchingConnection);
    m_watching = cubit;
    if (cubit)
        m_watchingConnection = connect(cubit, &StateHolderBase::stateEmitted, this, [this] { updateResume(); });
    Q_EMIT watchingCubitChanged();
    updateResume();
}

void VodDetailsBase::start()
{
    // m_started prevents a second fetch when QML calls start again.
    if (m_started)
        return;
    m_started = true;
    fetch();
}

void VodDetailsBase::finishLoading()
{
    // Runs even when no details came, so the screen leaves its loading state.
    m_loading = false;
    Q_EMIT detailsChanged();
    updateResume();
}

void VodDetailsBase::setResumeLabel(const QString &label)
{
    if (label == m_resumeLabel)
        return;
    m_resumeLabel = label;
    Q_EMIT resumeChanged();
}

std::optional<WatchingModel> VodDetailsBase::entryFromResult(const QVariant &given, const WatchingModel &base)
{
    // A screen's result set from QML may arrive as the script value itself.
    const QVariant result = given.metaType() == QMetaType::fromType<QJSValue>() ? given.value<QJSValue>().toVariant() : given;
    // The result must be a list whose first element is the position in seconds, finite and at
    // least 1; anything else records nothing.
    if (result.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = result.toList();
    if (list.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double position = list.at(0).toDouble(&ok);
    if (!ok || !std::isfinite(position) || position < 1)
        return std::nullopt;
    // The optional second element is the duration, set to 0 when unreadable, infinite or negative.
    // Example: [754.2, 5400] gives sliderValue 754.2 and durationStrm 5400; [0.5] gives nothing.
    double duration = list.size() > 1 ? list.at(1).toDouble(&ok) : 0.0;
    if (list.size() > 1 && (!ok || !std::isfinite(duration) || duration < 0))
        duration = 0.0;
    WatchingModel entry = base;
    entry.sliderValue = position;
    entry.durationStrm = duration;
    return entry;
}

bool VodDetailsBase::resumable(const WatchingModel &entry)
{
    // Within the last ten seconds the film is over: resuming there would end it at once.
    return entry.sliderValue >= 1 && (entry.durationStrm <= 0 || entry.sliderValue < entry.durationStrm - 10);
}

void VodDetailsBase::play(const QString &title, const QString &address, double startPosition,
                          const WatchingModel &entry, bool movie)
{
    ExternalPlayerService *service = ExternalPlayerService::instance();
    QVariantMap properties{{QStringLiteral("isLive"), false}};
    // Only a positive start is passed on, so 0 plays from the beginning.
    if (startPosition > 0)
        properties.insert(QStringLiteral("startPosition"), startPosition);
    // The request number ties the finished signal to this call: the service is shared, so results
    // for other requests are ignored.
    const int request = service->play(title, address, properties);
    // The connection lives in a shared pointer, so the lambda can disconnect itself after its own
    // reply.
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The cubit is captured as a QPointer at play time, so the record goes to that cubit and is
    // dropped if it is gone; with this page as context, nothing runs once the page is destroyed.
    const QPointer<WatchingCubit> watching = m_watching;
    *connection = connect(service, &ExternalPlayerService::playFinished, this,
                          [connection, request, entry, movie, watching](int finished, const QVariant &result) {
                              if (finished != request)
                                  return;
                              disconnect(*connection);
                              const std::optional<WatchingModel> record = entryFromResult(result, entry);
                              if (!record || !watching)
                                  return;
                              if (movie)
                                  watching->addMovie(*record);
                              else
                                  watching->addSerie(*record);
                          });
}

// ---- movies ----------------------------------------------------------------------------------

MovieDetailsPage::MovieDetailsPage(QObject *parent) : VodDetailsBase(parent) {}

QString MovieDetailsPage::title() const
{
    const ChannelMovie *movie = m_item.as<ChannelMovie>();
    // Falls back when the item is not a movie or has no name.
    return movie && movie->name ? *movie->name : QStringLiteral("Unknown Movie");
}

QString MovieDetailsPage::infoText(OptString Info::*field) const
{
    // Reads one optional member of the details' info through a member pointer. Missing details,
    // info or member all give an empty string, which the formatters below receive.
    if (!m_details || !m_details->info)
        return {};
    return ((*m_details->info).*field).value_or(QString());
}

QString MovieDetailsPage::year() const
{
    return VodText::year(infoText(&Info::releasedate));
}
QString MovieDetailsPage::duration() const
{
    return VodText::movieDuration(infoText(&Info::duration));
}
QString MovieDetailsPage::genre() const
{
    return VodText::firstGenre(infoText(&Info::genre));
}
QString MovieDetailsPage::plot() const
{
    return infoText(&Info::plot);
}
QString MovieDetailsPage::director() const
{
    return infoText(&Info::director);
}
QString MovieDetailsPage::cast() const
{
    return VodText::shortCast(infoText(&Info::cast));
}

QCoro::Task<> MovieDetailsPage::fetch()
{
    const ChannelMovie *movie = m_item.as<ChannelMovie>();
    // An item that is not a movie ends loading without details.
    if (!movie) {
        finishLoading();
        co_return;
    }
    // The QPointer checks after the await that the page still exists, since the reply may come
    // after the screen closed.
    QPointer<MovieDetailsPage> self(this);
    QCoro::Task<std::optional<MovieDetail>> request = IpTvApi::getMovieDetails(movie->streamId.value_or(QString()));
    const std::optional<MovieDetail> details = co_await request;
    // A failed request arrives as an empty optional and is stored as such, so playback falls back
    // to the list item's own fields.
    if (self)
        setDetails(details);
}

void MovieDetailsPage::setDetails(const std::optional<MovieDetail> &details)
{
    m_details = details;
    finishLoading();
}

void MovieDetailsPage::updateResume()
{
    m_resumeEntry.reset();
    const ChannelMovie *movie = m_item.as<ChannelMovie>();
    if (movie && movie->streamId && m_watching) {
        // Only the first watching entry with this stream id counts: if it is not resumable, no
        // resume is offered and later entries with the same id are not looked at.
        for (const WatchingModel &entry : std::get<WatchingState>(m_watching->state()).movies) {
            if (entry.streamId == *movie->streamId) {
                if (resumable(entry))
                    m_resumeEntry = entry;
                break;
            }
        }
    }
    setResumeLabel(m_resumeEntry ? QStringLiteral("Resume from ") + resumeTime(m_resumeEntry->sliderValue) : QString());
}

bool MovieDetailsPage::watch()
{
    return playFrom(0);
}

bool MovieDetailsPage::resume()
{
    // Without a resumable entry this returns false and plays nothing.
    return m_resumeEntry && playFrom(m_resumeEntry->sliderValue);
}

bool MovieDetailsPage::playFrom(double startPosition)
{
    const ChannelMovie *movie = m_item.as<ChannelMovie>();
    // Playback waits for the details, so their file is used whenever they came.
    if (m_loading || !movie)
        return false;
    // The details name the file; a panel that sends no usable details ("info": [] makes the
    // whole reply undecodable) still lists the movie with its id and file type.
    std::optional<QString> streamId = movie->streamId;
    std::optional<QString> extension = movie->containerExtension;
    QString title = movie->name.value_or(QString());
    if (m_details && m_details->movieData) {
        // The details' movie data replaces all three values, even where its members are empty.
        streamId = m_details->movieData->streamId;
        extension = m_details->movieData->containerExtension;
        title = m_details->movieData->name.value_or(QString());
    }
    const std::optional<StreamAccount> account = StreamAccount::current();
    // Without a current account there is no address either, so the same notice as for a missing
    // file is shown.
    const std::optional<QString> address = account ? StreamUrls::movie(*account, streamId, extension) : std::nullopt;
    if (!address) {
        logLine(lcPlayer(), QStringLiteral("Movie cannot be played: no stream id or file type"));
        Q_EMIT notice(QStringLiteral("This movie cannot be played: the provider gives no file for it."));
        return false;
    }
    WatchingModel entry;
    // The entry uses the list item's own id and artwork, not the details', so updateResume finds
    // it by the item's stream id.
    entry.streamId = movie->streamId.value_or(QString());
    entry.image = movie->streamIcon.value_or(QString());
    entry.title = movie->name.value_or(QString());
    entry.stream = *address;
    play(title, *address, startPosition, entry, true);
    return true;
}

// ---- series ----------------------------------------------------------------------------------

SeriesDetailsPage::SeriesDetailsPage(QObject *parent) : VodDetailsBase(parent) {}

QString SeriesDetailsPage::title() const
{
    const ChannelSerie *series = m_item.as<ChannelSerie>();
    // Falls back when the item is not a series or has no name.
    return series && series->name ? *series->name : QStringLiteral("Unknown Series");
}

QString SeriesDetailsPage::matchText() const
{
    std::optional<QString> rating;
    // The details' rating wins over the list item's; an empty or "0" rating gives no text at all.
    if (m_details && m_details->info && m_details->info->rating)
        rating = m_details->info->rating;
    else if (const ChannelSerie *series = m_item.as<ChannelSerie>())
        rating = series->rating;
    if (!rating || rating->isEmpty() || *rating == u"0")
        return {};
    return QString::number(VodText::ratingPercent(*rating)) + QStringLiteral("% Match");
}

QString SeriesDetailsPage::year() const
{
    return m_details && m_details->info ? VodText::year(m_details->info->releaseDate.value_or(QString())) : QString();
}

QString SeriesDetailsPage::seasonCountText() const
{
    // Counts the effective seasons, so a reply that has only episode groups still shows a count.
    return m_seasonList.isEmpty() ? QString() : VodText::seasonCount(int(m_seasonList.size()));
}

QString SeriesDetailsPage::plot() const
{
    return m_details && m_details->info ? m_details->info->plot.value_or(QString()) : QString();
}

QString SeriesDetailsPage::cast() const
{
    const QString cast = m_details && m_details->info ? m_details->info->cast.value_or(QString()) : QString();
    return cast.isEmpty() ? QString() : VodText::fourCast(cast);
}

QString SeriesDetailsPage::genre() const
{
    return m_details && m_details->info ? m_details->info->genre.value_or(QString()) : QString();
}

QStringList SeriesDetailsPage::backdrops() const
{
    QStringList list;
    // Only non-empty paths are kept.
    if (m_details && m_details->info && m_details->info->backdropPath)
        for (const QString &path : *m_details->info->backdropPath)
            if (!path.isEmpty())
                list << path;
    return list;
}

QList<Season> SeriesDetailsPage::effectiveSeasons(const SerieDetails &details)
{
    // The reply's season list wins when it has entries. Otherwise each episode group whose key
    // reads as a whole number and that has episodes becomes a season with only its number set, in
    // the reply's order. Example: groups "1", "2" and "x" give seasons 1 and 2.
    if (details.seasons && !details.seasons->isEmpty())
        return *details.seasons;
    QList<Season> seasons;
    if (!details.episodes)
        return seasons;
    for (const SeasonEpisodes &entry : *details.episodes) {
        bool ok = false;
        const qint64 number = entry.season.toLongLong(&ok);
        if (ok && !entry.episodes.isEmpty())
            seasons << Season{std::nullopt, number};
    }
    return seasons;
}

QList<Episode> SeriesDetailsPage::episodesOf(const SerieDetails &details, const Season &season)
{
    // Groups are matched by the exact text of the season number; a season without a number has no
    // episodes.
    if (!details.episodes || !season.seasonNumber)
        return {};
    const QString key = QString::number(*season.seasonNumber);
    for (const SeasonEpisodes &entry : *details.episodes)
        if (entry.season == key)
            return entry.episodes;
    return {};
}

std::optional<Episode> SeriesDetailsPage::firstEpisode() const
{
    // Takes the first season of the effective order, which need not be season 1.
    if (!m_details || m_seasonList.isEmpty())
        return std::nullopt;
    const QList<Episode> episodes = episodesOf(*m_details, m_seasonList.first());
    if (episodes.isEmpty())
        return std::nullopt;
    return episodes.first();
}

QCoro::Task<> SeriesDetailsPage::fetch()
{
    const ChannelSerie *series = m_item.as<ChannelSerie>();
    // An item that is not a series ends loading without details.
    if (!series) {
        finishLoading();
        co_return;
    }
    // The QPointer checks after the await that the page still exists before the reply is stored.
    QPointer<SeriesDetailsPage> self(this);
    QCoro::Task<std::optional<SerieDetails>> request = IpTvApi::getSerieDetails(series->seriesId.value_or(QString()));
    const std::optional<SerieDetails> details = co_await request;
    if (self)
        setDetails(details);
}

void SeriesDetailsPage::setDetails(const std::optional<SerieDetails> &details)
{
    m_details = details;
    // The season list, both models and the selection are reset before finishLoading, so
    // updateResume searches the new seasons.
    m_seasonList = details ? effectiveSeasons(*details) : QList<Season>();
    m_seasons.setSeasons(m_seasonList);
    m_selectedSeason = 0;
    // m_details is dereferenced only when seasons exist, which requires details.
    m_episodes.setEpisodes(m_seasonList.isEmpty() ? QList<Episode>() : episodesOf(*m_details, m_seasonList.first()),
                           m_item.name());
    Q_EMIT selectedSeasonChanged();
    finishLoading();
}

void SeriesDetailsPage::setSelectedSeason(int index)
{
    // Ignores the current index, any index outside the season list, and calls made before details
    // arrived.
    if (index == m_selectedSeason || index < 0 || index >= m_seasonList.size() || !m_details)
        return;
    m_selectedSeason = index;
    m_seasons.setCurrent(index);
    m_episodes.setEpisodes(episodesOf(*m_details, m_seasonList.at(index)), m_item.name());
    Q_EMIT selectedSeasonChanged();
}

QString SeriesDetailsPage::selectedSeasonLabel() const
{
    // With no seasons the label is empty.
    return m_selectedSeason < m_seasonList.size() ? SeasonListModel::label(m_seasonList.at(m_selectedSeason)) : QString();
}

void SeriesDetailsPage::updateResume()
{
    m_resumeEpisode.reset();
    QString label;
    // Walks the watching entries in order and searches every season's episodes for a matching id;
    // the first resumable match ends the search. A match that is not resumable only ends that
    // season's search, so a later season or entry may still be chosen. A missing season or episode
    // number shows as 0, e.g. "Resume S2:E0 from ".
    if (m_details && m_watching) {
        // The most recently watched episode of this series.
        for (const WatchingModel &entry : std::get<WatchingState>(m_watching->state()).series) {
            for (const Season &season : std::as_const(m_seasonList)) {
                for (const Episode &episode : episodesOf(*m_details, season)) {
                    if (!episode.id || *episode.id != entry.streamId)
                        continue;
                    if (!resumable(entry))
                        break;
                    m_resumeEpisode = episode;
                    m_resumePosition = entry.sliderValue;
                    label = QStringLiteral("Resume S%1:E%2 from ")
                                .arg(season.seasonNumber.value_or(0))
                                .arg(episode.episodeNum.value_or(0))
                        + resumeTime(entry.sliderValue);
                    break;
                }
                if (!label.isEmpty())
                    break;
            }
            if (!label.isEmpty())
                break;
        }
    }
    setResumeLabel(label);
}

bool SeriesDetailsPage::playFirst()
{
    const std::optional<Episode> episode = firstEpisode();
    // False when there are no details, no seasons or no episodes in the first season.
    return episode && playEpisode(*episode, 0);
}

bool SeriesDetailsPage::playEpisode(int row)
{
    // Rows index the episode model, which holds the selected season.
    if (row < 0 || row >= m_episodes.count())
        return false;
    return playEpisode(m_episodes.episodes().at(row), 0);
}

bool SeriesDetailsPage::resume()
{
    // m_resumePosition is read only while a resume episode is set.
    return m_resumeEpisode && playEpisode(*m_resumeEpisode, m_resumePosition);
}

bool SeriesDetailsPage::playEpisode(const Episode &episode, double startPosition)
{
    const std::optional<StreamAccount> account = StreamAccount::current();
    // No account returns false without a notice, unlike a missing id or file type.
    if (!account)
        return false;
    const std::optional<QString> address = StreamUrls::episode(*account, episode.id, episode.containerExtension);
    if (!address) {
        logLine(lcPlayer(), QStringLiteral("Episode cannot be played: no id or file type"));
        Q_EMIT notice(QStringLiteral("This episode cannot be played: the provider gives no file for it."));
        return false;
    }
    WatchingModel entry;
    entry.streamId = episode.id.value_or(QString());
    // The entry pairs the series cover with the episode's id, which is what updateResume compares
    // with episode ids.
    entry.image = m_details && m_details->info ? m_details->info->cover.value_or(QString()) : QString();
    entry.title = episode.title.value_or(QString());
    entry.stream = *address;
    play(entry.title, *address, startPosition, entry, false);
    return true;
}
