/*
 * Turns per-episode playlist entries into series. parse() reads a season and episode code out of a
 * name and keeps the rest as the series name. group() keeps the first entry of each
 * category-and-series key as that series' item. details() gathers every entry sharing the key of
 * one stream id into numbered seasons. Both build keys with keyOf() over parse() results, so
 * changing either function changes which entries count as one series.
 */
#include "2_data/playlist/playlist_series.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace {

// Separators left around a code: "Dark - S01E03", "Dark (S01E03)", "Dark | S1 E3".
QString trimSeparators(QString text)
{
    // The trailing set includes opening brackets and the leading set adds closing ones, so "Dark
    // (" before a code and ") Dark" after one both become "Dark".
    static const QString separators = QStringLiteral(" \t-–—_.:|([");
    qsizetype end = text.size();
    while (end > 0 && separators.contains(text.at(end - 1)))
        --end;
    qsizetype begin = 0;
    while (begin < end && (separators.contains(text.at(begin)) || text.at(begin) == u')' || text.at(begin) == u']'))
        ++begin;
    return text.mid(begin, end - begin).trimmed();
}

// Groups by category and series name; the category id is never empty, so the separator cannot
// make two different pairs meet.
QString keyOf(const ChannelSerie &entry, const QString &series)
{
    return entry.categoryId.value_or(QString()) + QChar(0) + series.toCaseFolded();
}

} // namespace

PlaylistSeries::Code PlaylistSeries::parse(const QString &name)
{
    // Per thread: the catalogue is read on the thread pool.
    thread_local const QRegularExpression seasonEpisode(
        QStringLiteral(R"((?<![A-Za-z0-9])S(\d{1,3})[\s._-]*E[Pp]?(\d{1,4})(?![0-9]))"),
        QRegularExpression::CaseInsensitiveOption);
    // Tried only when the S/E form fails; the letter-and-digit guards keep "1920x1080" from
    // matching, while "Dark 1x02" gives season 1, episode 2.
    thread_local const QRegularExpression crossed(QStringLiteral(R"((?<![A-Za-z0-9])(\d{1,2})x(\d{1,3})(?![A-Za-z0-9]))"),
                                                  QRegularExpression::CaseInsensitiveOption);
    Code code;
    QRegularExpressionMatch match = seasonEpisode.match(name);
    if (!match.hasMatch())
        match = crossed.match(name);
    if (!match.hasMatch()) {
        code.series = name.trimmed();
        return code;
    }
    code.season = match.captured(1).toInt();
    code.episode = match.captured(2).toInt();
    // Text before the code wins: "Dark - S01E03 - Pilot" gives "Dark", not "Pilot".
    code.series = trimSeparators(name.left(match.capturedStart(0)));
    // "S01E01 Dark": the name stands after the code.
    if (code.series.isEmpty())
        code.series = trimSeparators(name.mid(match.capturedEnd(0)));
    if (code.series.isEmpty())
        code.series = name.trimmed();
    return code;
}

QList<ChannelSerie> PlaylistSeries::group(const QList<ChannelSerie> &episodes)
{
    QList<ChannelSerie> series;
    QHash<QString, qsizetype> seen;
    for (const ChannelSerie &entry : episodes) {
        const Code code = parse(entry.name.value_or(QString()));
        // The key, not the raw name, decides duplicates, so only each series' first episode in
        // playlist order becomes an item.
        const QString key = keyOf(entry, code.series);
        if (seen.contains(key))
            continue;
        seen.insert(key, series.size());
        ChannelSerie item = entry;
        item.name = code.series;
        // Numbered by place in the returned list, from 1, not by the entry's own number.
        item.num = QString::number(series.size() + 1);
        series.append(std::move(item));
    }
    return series;
}

std::optional<SerieDetails> PlaylistSeries::details(const QList<ChannelSerie> &entries, const QString &streamId)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&streamId](const ChannelSerie &entry) { return entry.seriesId == streamId; });
    if (found == entries.end())
        return std::nullopt;
    // Built exactly as in group(), so an item's id leads back to the same episodes.
    const QString key = keyOf(*found, parse(found->name.value_or(QString())).series);

    struct Numbered
    {
        Episode episode;
        int number;
        bool coded;
    };
    std::map<int, QList<Numbered>> seasons;
    InfoSerie info;
    int uncoded = 0;
    for (const ChannelSerie &entry : entries) {
        const Code code = parse(entry.name.value_or(QString()));
        if (keyOf(entry, code.series) != key)
            continue;
        if (!info.cover && entry.cover)
            info.cover = entry.cover;
        Episode episode;
        episode.id = entry.seriesId;
        episode.title = entry.name;
        const bool coded = code.season.has_value();
        // Uncoded episodes get 1, 2, 3 in playlist order and all land in season 1.
        const int number = coded ? code.episode.value_or(0) : ++uncoded;
        episode.episodeNum = number;
        // std::map keeps seasons in ascending number in the result.
        seasons[coded ? *code.season : 1].append(Numbered{episode, number, coded});
    }

    SerieDetails details;
    details.info = info;
    details.seasons = QList<Season>();
    details.episodes = QList<SeasonEpisodes>();
    for (auto &[number, list] : seasons) {
        // Coded episodes by their number, the others after them in playlist order.
        std::stable_sort(list.begin(), list.end(), [](const Numbered &a, const Numbered &b) {
            if (a.coded != b.coded)
                return a.coded;
            // Two uncoded episodes compare equal, so the stable sort keeps their playlist order.
            return a.coded && a.number < b.number;
        });
        SeasonEpisodes season{QString::number(number), {}};
        for (const Numbered &n : list)
            season.episodes.append(n.episode);
        details.seasons->append(Season{std::nullopt, number});
        details.episodes->append(std::move(season));
    }
    return details;
}
