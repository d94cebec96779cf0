// bench_hostile_soak: the client against a provider that misbehaves at random. A demo panel
// switches to another fault (or none) every few seconds while a client process logs in, checks
// a playlist and loads categories, stream lists, details and guides in a loop. The client runs
// as a child so that a crash is counted (and the child started again) instead of ending the run.
//
//   bench_hostile_soak [--seconds N] [--switch-ms N] [--seed N]
//
// Prints requests made, failures by kind, crashes, the client's resident memory after its first
// minute and at the end, and the longest UI-thread stall, with a `met` / `NOT met` line for
// each target (no crash; end memory within 1.2x of the one-minute figure).
#include "../common/stall_meter.h"
#include "common/demo_panel_process.h"
#include "common/process_memory.h"
#include "common/test_env.h"
#include "1_foundation/app_error.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/api/m3u_parser.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QCoro/QCoroProcess>

#include <cstdio>
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <map>

namespace {

// Every misbehaviour the panel has, and the honest panel (empty) as often as two of them.
const QStringList faults{
    QString(), QString(), QStringLiteral("login-500"), QStringLiteral("login-html"),
    QStringLiteral("exp-date-number"), QStringLiteral("no-user-info"), QStringLiteral("auth-number"),
    QStringLiteral("no-auth"), QStringLiteral("refuse-logins"), QStringLiteral("slow-playlist"),
    QStringLiteral("catalogue-html"), QStringLiteral("list-as-object"), QStringLiteral("reply-null"),
    QStringLiteral("status-204"), QStringLiteral("episodes-array"), QStringLiteral("info-empty-array"),
    QStringLiteral("slow-reply"), QStringLiteral("empty-live-categories"), QStringLiteral("endless-reply"),
    QStringLiteral("stalled-reply"), QStringLiteral("trickle-reply"), QStringLiteral("truncated-reply"),
    QStringLiteral("details-refused"),
};

// The kind of a failure: its text without the parts that vary (ids, numbers).
QString kindOf(const QString &error)
{
    // Every run of digits becomes a single N, and the text is cut to 110 characters, so long texts
    // that begin alike fall into one kind. For example, "live list: HTTP 503 for 42" becomes "live
    // list: HTTP N for N".
    QString kind = error;
    kind.replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("N"));
    return kind.left(110);
}

// ---- the client (child process) ----

struct Tally
{
    // Counts every attempt, failed or not.
    qint64 requests{0};
    // Kept in a std::map, so kinds come out sorted when printed or copied into JSON.
    std::map<QString, qint64> failures;
    void fail(const QString &kind) { ++failures[kindOf(kind)]; }
};

// Counts one request and awaits the task. An AppError or any other std::exception becomes a
// failure prefixed with `what`, and the result is nullopt. Exceptions of other types are not
// caught here.
template<typename T>
QCoro::Task<std::optional<T>> attempt(Tally &tally, const char *what, QCoro::Task<T> task)
{
    ++tally.requests;
    try {
        co_return co_await task;
    } catch (const AppError &error) {
        tally.fail(QString::fromLatin1(what) + QStringLiteral(": ") + error.text());
    } catch (const std::exception &error) {
        tally.fail(QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// Runs complete passes until `seconds` have gone. Each pass logs in, checks the playlist, then
// loads categories, the three lists, details and the two guides. A pass always runs to its end, so
// the client can finish a little past `seconds`.
QCoro::Task<int> client(QString baseUrl, int seconds)
{
    TestEnvironment env;
    Tally tally;
    StallMeter stalls;
    stalls.start();
    QElapsedTimer clock;
    clock.start();
    // Stays -1 until a pass starts after the first 60 s. A shorter client reports -1, which the
    // conductor prints as not measured.
    qint64 oneMinuteKiB = -1;
    QJsonArray minutes; // resident memory at the end of every minute
    AuthApi auth;
    IpTvApi api;
    QRandomGenerator random(7);
    while (clock.elapsed() < qint64(seconds) * 1000) {
        // Checked only at the start of a pass, so a slow pass can delay the sample past the
        // one-minute mark.
        if (oneMinuteKiB < 0 && clock.elapsed() >= 60000)
            oneMinuteKiB = residentKiB();
        // At most one sample per pass. If a pass spans several minute boundaries, later samples
        // lag behind their minute.
        if (clock.elapsed() >= (minutes.size() + 1) * 60000)
            minutes.append(residentKiB());
        // Calls that report failure by returning empty or false, instead of throwing, are counted
        // by hand here rather than through attempt.
        ++tally.requests;
        const std::optional<UserModel> user = co_await auth.login(QStringLiteral("demo"), QStringLiteral("demo"), baseUrl);
        // Without a user the rest of the pass is skipped and the next pass logs in again at once.
        if (!user) {
            tally.fail(QStringLiteral("login: none"));
            continue;
        }
        ++tally.requests;
        if (!co_await M3uParser::validateM3uUrl(baseUrl + QStringLiteral("/playlist.m3u")))
            tally.fail(QStringLiteral("playlist check: false"));
        for (const QString &action : {QStringLiteral("get_live_categories"), QStringLiteral("get_vod_categories")}) {
            const auto categories = co_await attempt(tally, "categories", api.getCategories(action));
            if (categories && categories->isEmpty())
                tally.fail(QStringLiteral("categories: empty"));
        }
        const auto live = co_await attempt(tally, "live list", api.getLiveChannels());
        const auto movies = co_await attempt(tally, "movie list", api.getMovieChannels());
        co_await attempt(tally, "series list", api.getSeriesChannels());
        // A random movie from the list, or "1" when the list is missing or empty, or the chosen
        // movie has no stream id.
        const QString movieId = movies && !movies->isEmpty()
            ? movies->at(int(random.bounded(int(movies->size())))).streamId.value_or(QStringLiteral("1"))
            : QStringLiteral("1");
        ++tally.requests;
        if (!co_await IpTvApi::getMovieDetails(movieId))
            tally.fail(QStringLiteral("movie details: none"));
        ++tally.requests;
        if (!co_await IpTvApi::getSerieDetails(QStringLiteral("1")))
            tally.fail(QStringLiteral("series details: none"));
        const QString channel = live && !live->isEmpty() ? live->first().streamId.value_or(QStringLiteral("1"))
                                                         : QStringLiteral("1");
        ++tally.requests;
        if ((co_await IpTvApi::getEPGbyStreamId(channel)).isEmpty())
            tally.fail(QStringLiteral("short guide: empty"));
        ++tally.requests;
        if ((co_await IpTvApi::getFullEPGbyStreamId(channel)).isEmpty())
            tally.fail(QStringLiteral("full guide: empty"));
    }
    // QJsonObject keys are strings, so each failure kind becomes a key holding its count.
    QJsonObject failures;
    for (const auto &[kind, count] : tally.failures)
        failures.insert(kind, count);
    // Members are evaluated in order. endKiB is therefore read before malloc_trim(0) releases free
    // heap memory, trimmedKiB after it, and the stall meter is stopped last.
    const QJsonObject result{{QStringLiteral("requests"), tally.requests},
                             {QStringLiteral("failures"), failures},
                             {QStringLiteral("oneMinuteKiB"), oneMinuteKiB},
                             {QStringLiteral("endKiB"), residentKiB()},
                             {QStringLiteral("minutesKiB"), minutes},
                             // What the allocator keeps of freed memory, told apart from what is
                             // still in use.
                             {QStringLiteral("trimmedKiB"), (malloc_trim(0), residentKiB())},
                             {QStringLiteral("longestStallMs"), stalls.stop()}};
    // One compact line with a fixed prefix, so the conductor can pick it out of anything else the
    // child prints. Flushing makes sure it reaches the pipe before the child exits.
    std::printf("RESULT %s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    co_return 0;
}

// ---- the conductor (parent process) ----

QCoro::Task<int> conduct(int seconds, int switchMs, quint32 seed)
{
    DemoPanelProcess panel({QStringLiteral("--slow-ms"), QStringLiteral("4000")});
    if (!panel.isRunning()) {
        std::fprintf(stderr, "demo panel did not start\n");
        co_return 1;
    }
    QRandomGenerator random(seed);
    std::map<QString, int> switches;
    QTimer switcher;
    // Every switchMs one entry is drawn uniformly. The list has 23 entries, two of them empty, so
    // the honest panel is picked about 2 times in 23. clearFaults runs first, so at most one fault
    // is on at a time.
    QObject::connect(&switcher, &QTimer::timeout, [&] {
        const QString fault = faults.at(int(random.bounded(int(faults.size()))));
        panel.clearFaults();
        if (!fault.isEmpty())
            panel.setFault(fault);
        ++switches[fault.isEmpty() ? QStringLiteral("(none)") : fault];
    });
    switcher.start(switchMs);

    QElapsedTimer clock;
    clock.start();
    int crashes = 0;
    qint64 requests = 0;
    std::map<QString, qint64> failures;
    QJsonObject last;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        // Each child gets the seconds left, at least 1. For example, with 600 s and 250 s gone a
        // child runs for 350 s, so restarts after a crash continue only until the total time.
        const int left = int(seconds - clock.elapsed() / 1000);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The client's own log lines would only bury its result.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessel.*.info=false"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--client"), panel.baseUrl(), QString::number(std::max(left, 1))});
        // -1 waits with no time limit, so a client that hangs holds the conductor.
        co_await qCoro(child).waitForFinished(-1);
        const QByteArray out = child.readAllStandardOutput();
        // A nonzero exit code counts as a crash too, and that child's output is not read for
        // figures.
        if (child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0) {
            ++crashes;
            std::printf("client crashed (status %d, code %d) after %lld s; started again\n", int(child.exitStatus()),
                        child.exitCode(), clock.elapsed() / 1000);
            continue;
        }
        // The last RESULT line in the output wins.
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("RESULT "))
                last = QJsonDocument::fromJson(line.mid(7)).object();
        // Requests and failures add up across children.
        requests += last.value(QStringLiteral("requests")).toInteger();
        const QJsonObject kinds = last.value(QStringLiteral("failures")).toObject();
        for (auto it = kinds.begin(); it != kinds.end(); ++it)
            failures[it.key()] += it.value().toInteger();
    }
    switcher.stop();

    std::printf("soak: %d s, fault switched every %d ms (seed %u)\n", seconds, switchMs, seed);
    std::printf("faults switched on:");
    for (const auto &[fault, count] : switches)
        std::printf(" %s x%d", qPrintable(fault), count);
    std::printf("\nrequests made: %lld\nfailures by kind:\n", (long long)requests);
    qint64 failed = 0;
    for (const auto &[kind, count] : failures) {
        std::printf("  %6lld  %s\n", (long long)count, qPrintable(kind));
        failed += count;
    }
    std::printf("failures in all: %lld (%.0f%% of requests)\n", (long long)failed,
                requests ? 100.0 * double(failed) / double(requests) : 0.0);
    // The memory and stall figures below come from the last successful child alone.
    const qint64 minuteKiB = last.value(QStringLiteral("oneMinuteKiB")).toInteger();
    const qint64 endKiB = last.value(QStringLiteral("endKiB")).toInteger();
    // 0 when no one-minute figure exists. The target line below then says "not measured" instead.
    const double ratio = minuteKiB > 0 ? double(endKiB) / double(minuteKiB) : 0;
    std::printf("client resident memory: after the first minute %.1f MB, at the end %.1f MB (ratio %.2f)\n",
                double(minuteKiB) / 1024, double(endKiB) / 1024, ratio);
    std::printf("client resident memory at the end of each minute (MB):");
    for (const QJsonValue minute : last.value(QStringLiteral("minutesKiB")).toArray())
        std::printf(" %.1f", minute.toDouble() / 1024);
    std::printf("\nclient resident memory at the end once the allocator returned freed memory: %.1f MB\n",
                double(last.value(QStringLiteral("trimmedKiB")).toInteger()) / 1024);
    std::printf("longest UI-thread stall in the client: %.1f ms\n",
                last.value(QStringLiteral("longestStallMs")).toDouble());
    std::printf("crashes: %d\n", crashes);
    std::printf("target: no crash: %s\n", crashes == 0 ? "met" : "NOT met");
    if (minuteKiB > 0)
        std::printf("target: end memory within 1.2x of the first minute's: %s\n", ratio <= 1.2 ? "met" : "NOT met");
    else
        std::printf("target: end memory within 1.2x of the first minute's: not measured (run longer than 60 s)\n");
    // Any crash gives exit code 1.
    co_return crashes == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments();
    // Child mode: arguments are --client, the panel's base address and the seconds to run.
    if (args.value(1) == u"--client") {
        // The client ends with the conductor, however the conductor ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent id of 1 means the conductor ended before the prctl call took effect, so no
        // signal will come, and the client stops at once.
        if (getppid() == 1)
            return 1;
        return QCoro::waitFor(client(args.value(2), args.value(3).toInt()));
    }
    int seconds = 600;
    int switchMs = 3000;
    quint32 seed = 1;
    // Options are read in pairs. An unknown option is skipped together with the value after it.
    // seconds is at least 1 and switchMs at least 100.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--seconds")
            seconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == u"--switch-ms")
            switchMs = std::max(100, args[i + 1].toInt());
        else if (args[i] == u"--seed")
            seed = args[i + 1].toUInt();
    }
    return QCoro::waitFor(conduct(seconds, switchMs, seed));
}
