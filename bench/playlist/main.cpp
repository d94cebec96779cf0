// bench_playlist: a plain playlist of --entries N (200,000) entries from the demo panel.
//   1. The first load of a playlist account through the catalogue client, as the home screen
//      makes it (download, parse and store off the UI thread): time, the UI thread's longest
//      stall (a 1 ms precise timer), and the peak resident memory it added against the file size.
//   2. Parse and store of the same file alone (PlaylistStore::import), as a first import (a new
//      store) and as a refresh (replacing the stored one), against a line-by-line QString +
//      QRegularExpression parse into plain structs, in the same run (--runs of each, interleaved;
//      the targets are judged on the medians, the best runs are printed too: this machine's
//      file writes vary between runs far more than its parsing does).
//   3. Reopening the stored account: a new store connection listing its first live category, and
//      the same through the catalogue client.
//
//   bench_playlist [--entries N] [--runs N]
#include "../common/stall_meter.h"
#include "common/demo_panel_process.h"
#include "common/process_memory.h"
#include "common/test_env.h"
#include "1_foundation/http_client.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/playlist/playlist_catalogue.h"
#include "2_data/playlist/playlist_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Peak resident memory since the last reset, in KiB.
qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Entry
{
    QString name, tvgId, logo, group, url;
};

// The usual way: each line as a QString, attributes by a regular expression.
std::vector<Entry> regexParse(const QString &path)
{
    static const QRegularExpression attribute(QStringLiteral(R"re(([\w-]+)="([^"]*)")re"));
    std::vector<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    Entry pending;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#EXTINF:"))) {
            pending = Entry();
            for (auto it = attribute.globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString key = m.captured(1);
                if (key == QLatin1String("tvg-id"))
                    pending.tvgId = m.captured(2);
                else if (key == QLatin1String("tvg-logo"))
                    pending.logo = m.captured(2);
                else if (key == QLatin1String("group-title"))
                    pending.group = m.captured(2);
            }
            pending.name = line.mid(line.lastIndexOf(QLatin1Char(',')) + 1);
        } else if (!line.startsWith(QLatin1Char('#'))) {
            pending.url = line;
            entries.push_back(std::move(pending));
            pending = Entry();
        }
    }
    return entries;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double best(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT met";
}

QCoro::Task<int> run(int entries, int runs)
{
    TestEnvironment env;
    DemoPanelProcess panel({QStringLiteral("--playlist-entries"), QString::number(entries)});
    if (!panel.isRunning()) {
        std::fprintf(stderr, "demo panel did not start\n");
        co_return 1;
    }
    const QString address = panel.baseUrl() + QStringLiteral("/large.m3u");
    QCoro::Task<std::optional<UserModel>> login = AuthApi().loginM3u(QStringLiteral("Bench"), address);
    const std::optional<UserModel> user = co_await login;
    if (!user) {
        std::fprintf(stderr, "playlist login failed\n");
        co_return 1;
    }

    // 1. The first load, as the application makes it.
    const qint64 before = residentKiB();
    resetPeak();
    StallMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    IpTvApi api;
    QCoro::Task<QList<CategoryModel>> first = api.getCategories(QStringLiteral("get_live_categories"));
    const QList<CategoryModel> categories = co_await first;
    const double firstLoadMs = msSince(clock);
    const double stall = meter.stop();
    const qint64 peakAdded = peakKiB() - before;
    if (categories.isEmpty()) {
        std::fprintf(stderr, "no categories: %s\n", qPrintable(PlaylistCatalogue::instance()->statusText()));
        co_return 1;
    }

    // The same file on disk for the two parsers.
    QCoro::Task<HttpReply> fetch = HttpClient::instance().get(QUrl(address), RequestLimits::catalogue());
    const HttpReply reply = co_await fetch;
    const QString file = env.root() + QStringLiteral("/bench.m3u");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(reply.body) != reply.body.size()) {
            std::fprintf(stderr, "cannot write the playlist file\n");
            co_return 1;
        }
    }
    const double fileMiB = double(reply.body.size()) / (1 << 20);

    // 2. Parse and store against the regular-expression parse, `runs` of each. A first import
    //    writes a new store; a refresh replaces the stored one, and the file system then starts
    //    writing the new file out as it takes the old one's place (ext4 does so on such a rename).
    std::vector<double> firstRuns, refreshRuns, regexRuns;
    int stored = 0;
    std::size_t parsed = 0;
    const QString database = env.root() + QStringLiteral("/bench.sqlite");
    for (int i = 0; i < runs; ++i) {
        clock.start();
        stored = PlaylistStore::import(file, env.root() + QStringLiteral("/first-%1.sqlite").arg(i), QUrl(address),
                                       QDateTime::currentDateTime()).entries;
        firstRuns.push_back(msSince(clock));
        if (i == 0)
            PlaylistStore::import(file, database, QUrl(address), QDateTime::currentDateTime());
        clock.start();
        PlaylistStore::import(file, database, QUrl(address), QDateTime::currentDateTime());
        refreshRuns.push_back(msSince(clock));
        clock.start();
        parsed = regexParse(file).size();
        regexRuns.push_back(msSince(clock));
    }

    // 3. Reopening: a new connection, the categories, the first category's channels.
    clock.start();
    const QString path = PlaylistCatalogue::databasePath(*user);
    qsizetype firstCount = 0;
    {
        const PlaylistStore store(path);
        const QList<CategoryModel> groups = store.categories(PlaylistStore::Kind::live);
        firstCount = store.liveChannels(groups.first().categoryId).size();
    }
    const double reopenMs = msSince(clock);
    clock.start();
    QCoro::Task<QList<ChannelLive>> listing = api.getLiveChannels(categories.first().categoryId);
    const qsizetype listed = (co_await listing).size();
    const double clientMs = msSince(clock);

    const double firstMs = median(firstRuns), refreshMs = median(refreshRuns), regexMs = median(regexRuns);
    const double firstRatio = regexMs / firstMs, refreshRatio = regexMs / refreshMs;
    const double memoryRatio = double(peakAdded) / 1024.0 / fileMiB;
    std::printf("playlist: %d entries asked, %.1f MB; stored %d, regex parse found %zu\n", entries, fileMiB, stored, parsed);
    std::printf("first load through the catalogue client (download, parse, store): %.0f ms\n", firstLoadMs);
    std::printf("  peak resident memory added: %.1f MB = %.2fx the file (target < 2x): %s\n", double(peakAdded) / 1024.0,
                memoryRatio, verdict(peakAdded > 0 && memoryRatio < 2.0));
    std::printf("  longest UI-thread stall: %.1f ms (target <= 33 ms): %s\n", stall, verdict(stall <= 33.0));
    std::printf("medians of %d runs each (best run in brackets)\n", runs);
    std::printf("baseline QString + QRegularExpression parse: %.0f ms (%.0f)\n", regexMs, best(regexRuns));
    std::printf("parse and store, first import: %.0f ms (%.0f), speed ratio %.1fx (target >= 5x): %s\n", firstMs,
                best(firstRuns), firstRatio, verdict(firstRatio >= 5.0));
    std::printf("parse and store, refresh replacing the stored playlist: %.0f ms (%.0f), speed ratio %.1fx (target >= 5x): %s\n",
                refreshMs, best(refreshRuns), refreshRatio, verdict(refreshRatio >= 5.0));
    std::printf("reopen and list the first category (%lld channels): %.1f ms (target < 200 ms): %s\n",
                (long long)firstCount, reopenMs, verdict(reopenMs < 200.0));
    std::printf("  through the catalogue client (%lld channels): %.1f ms (target < 200 ms): %s\n", (long long)listed,
                clientMs, verdict(clientMs < 200.0));
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int entries = 200000;
    int runs = 5;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--entries")
            entries = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    return QCoro::waitFor(run(entries, runs));
}
