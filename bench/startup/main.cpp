// Time from process start to the first drawn frame of the splash screen, and resident memory
// at that moment, for the player against a minimal Qt Quick window, in the same run.
// Run under a display (xvfb-run). Both print a line when their first frame has been swapped;
// each run gets empty data, configuration and cache directories (a first start: nothing
// stored, no compiled shaders kept by the OpenGL driver).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Sample
{
    double ms{0};
    double rssMb{0};
};

double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

bool measure(const QString &program, const QByteArray &marker, Sample &sample)
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.path() + QLatin1Char('/') + QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return false;
    QByteArray output;
    bool found = false;
    while (timer.elapsed() < 30000 && process.state() == QProcess::Running) {
        process.waitForReadyRead(5);
        output += process.readAll();
        if (output.contains(marker)) {
            sample.ms = double(timer.nsecsElapsed()) / 1e6;
            sample.rssMb = residentMb(process.processId());
            found = true;
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    if (!found)
        std::fprintf(stderr, "no \"%s\" from %s:\n%s\n", marker.trimmed().constData(), qPrintable(program),
                     output.constData());
    return found;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QList<double> appMs, appMb, minMs, minMb;
    // Alternate the two so that a busy moment of the machine hits both alike.
    for (int i = 0; i < runs; ++i) {
        Sample a, m;
        if (!measure(QStringLiteral(MINIMAL_WINDOW_PATH), "First frame", m)
            || !measure(QStringLiteral(TESSEL_PLAYER_PATH), "Start-up: first frame drawn", a))
            return 1;
        minMs << m.ms;
        minMb << m.rssMb;
        appMs << a.ms;
        appMb << a.rssMb;
        std::printf("run %d: minimal %.0f ms %.1f MB, player %.0f ms %.1f MB\n", i + 1, m.ms, m.rssMb, a.ms, a.rssMb);
    }
    const double timeRatio = median(appMs) / median(minMs);
    const double memoryRatio = median(appMb) / median(minMb);
    std::printf("median minimal window: %.0f ms, %.1f MB\n", median(minMs), median(minMb));
    std::printf("median player splash:  %.0f ms, %.1f MB\n", median(appMs), median(appMb));
    std::printf("time ratio %.2f (target <= 1.50), memory ratio %.2f (target <= 1.30)\n", timeRatio, memoryRatio);
    return 0;
}
