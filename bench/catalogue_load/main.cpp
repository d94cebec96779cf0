// bench_catalogue_load: how long the UI thread stalls while a 100,000-movie list loads through
// IpTvApi from a local demo panel. A 1 ms precise timer on the UI thread records the longest
// gap between its ticks. Baselines from the same run: the same measure over an idle period,
// over the bare HTTP transfer, and the time the same reply takes to decode on the UI thread
// (the stall that decoding on a worker avoids).
//
//   bench_catalogue_load [--movies N] [--runs N]
#include "../common/stall_meter.h"
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "1_foundation/http_client.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/models/catalogue_decode.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cstdio>

namespace {

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

struct Options
{
    int movies{100000};
    int runs{3};
};

QCoro::Task<int> run(Options options)
{
    TestEnvironment env;
    DemoPanelProcess panel({QStringLiteral("--movies"), QString::number(options.movies)});
    if (!panel.isRunning()) {
        std::fprintf(stderr, "demo panel did not start\n");
        co_return 1;
    }
    AuthApi auth;
    QCoro::Task<std::optional<UserModel>> login =
        auth.login(QStringLiteral("demo"), QStringLiteral("demo"), panel.baseUrl());
    const std::optional<UserModel> user = co_await login;
    if (!user) {
        std::fprintf(stderr, "login failed\n");
        co_return 1;
    }

    IpTvApi api;
    StallMeter meter;
    QElapsedTimer clock;

    // Load 0 is cold (the panel builds the reply, the decoder's parser grows to size); the
    // others are warm. Each list is freed before the next load, outside the measure.
    double coldStall = 0, coldLoadMs = 0, warmStall = 0, warmLoadMs = 0;
    for (int i = 0; i <= options.runs; ++i) {
        meter.start();
        clock.start();
        QCoro::Task<QList<ChannelMovie>> load = api.getMovieChannels();
        QList<ChannelMovie> movies = co_await load;
        const double loadMs = msSince(clock);
        const double stall = meter.stop();
        if (movies.size() != options.movies) {
            std::fprintf(stderr, "expected %d movies, got %lld\n", options.movies, (long long)movies.size());
            co_return 1;
        }
        std::printf("load %d (%s): %.0f ms, longest UI-thread stall %.1f ms\n", i, i == 0 ? "cold" : "warm", loadMs,
                    stall);
        if (i == 0) {
            coldStall = stall;
            coldLoadMs = loadMs;
        } else {
            warmStall = std::max(warmStall, stall);
            warmLoadMs += loadMs / options.runs;
        }
        // Freeing the list is its holder's business, but its cost on the UI thread is worth knowing.
        clock.start();
        movies = {};
        if (i == 0)
            std::printf("freeing the %d-movie list on the UI thread: %.1f ms\n", options.movies, msSince(clock));
    }

    // Baselines.
    meter.start();
    QCoro::Task<> idle = QCoro::sleepFor(std::chrono::milliseconds(qint64(warmLoadMs)));
    co_await idle;
    const double idleStall = meter.stop();

    const QUrl url = HttpClient::buildUrl(panel.baseUrl(), QStringLiteral("/player_api.php"),
                                          {{QStringLiteral("password"), QStringLiteral("demo")},
                                           {QStringLiteral("username"), QStringLiteral("demo")},
                                           {QStringLiteral("action"), QStringLiteral("get_vod_streams")}});
    meter.start();
    QCoro::Task<HttpReply> fetch = HttpClient::instance().get(url, RequestLimits::catalogue());
    const HttpReply reply = co_await fetch;
    const double transferStall = meter.stop();

    clock.start();
    const qsizetype decodedCount = decodeMovieChannels(reply.body).size();
    const double inlineDecodeMs = msSince(clock);

    std::printf("movies: %lld, reply: %.1f MB\n", (long long)decodedCount, double(reply.body.size()) / 1e6);
    std::printf("load time: cold %.0f ms, warm %.0f ms (mean of %d)\n", coldLoadMs, warmLoadMs, options.runs);
    std::printf("longest UI-thread stall while loading: cold %.1f ms, warm %.1f ms (target < 30 ms)\n", coldStall,
                warmStall);
    std::printf("baseline, longest UI-thread gap while idle: %.1f ms\n", idleStall);
    std::printf("baseline, longest UI-thread stall of the bare HTTP transfer: %.1f ms\n", transferStall);
    std::printf("stall / idle gap: %.1fx\n", std::max(coldStall, warmStall) / std::max(idleStall, 0.001));
    std::printf("decoding on the UI thread instead would stall it: %.0f ms (%.0fx the measured stall)\n",
                inlineDecodeMs, inlineDecodeMs / std::max(std::max(coldStall, warmStall), 0.001));
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--movies")
            options.movies = args[i + 1].toInt();
        else if (args[i] == u"--runs")
            options.runs = std::max(1, args[i + 1].toInt());
    }
    return QCoro::waitFor(run(options));
}
