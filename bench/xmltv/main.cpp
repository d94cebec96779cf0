// bench_xmltv: a full XMLTV guide from the demo panel (5,000 channels with a guide each, 7 days,
// about 500 MB of XML, served gzip-compressed):
// - read and stored through the application's guide import (download, gzip, XML, SQLite),
//   against `xmllint --stream --noout` reading the same gzip file from disk in the same run;
// - the peak resident memory of this process meanwhile;
// - a 3-hour window of every channel read back from the store (median of 7 reads).
//
//   bench_xmltv [--live N] [--desc-bytes N]
#include "../common/bench_setup.h"
#include "common/demo_panel_process.h"
#include "common/process_memory.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/api/guide_import.h"
#include "2_data/api/ip_tv_api.h"
#include "2_data/store/guide_store.h"
#include "2_data/store/locale_api.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

namespace {

// Peak resident memory of this process in MiB (VmHWM).
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Downloads `url` into `path` (not measured: it also makes the panel keep the gzip file ready).
bool download(const QString &url, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] { file.write(reply->readAll()); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    file.write(reply->readAll());
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int live = 5900; // 85 % of the panel's channels have a guide id: about 5,000 guides
    int descBytes = 240;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--live")
            live = args[i + 1].toInt();
        else if (args[i] == u"--desc-bytes")
            descBytes = args[i + 1].toInt();
    }
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        std::fprintf(stderr, "bench_xmltv: xmllint is missing (libxml2-utils)\n");
        return 1;
    }

    TestEnvironment env;
    openAllContainers();
    DemoPanelProcess panel({QStringLiteral("--live"), QString::number(live), QStringLiteral("--unique-guide-ids"),
                            QStringLiteral("--guide-days"), QStringLiteral("7"), QStringLiteral("--guide-desc-bytes"),
                            QString::number(descBytes)});
    if (!demoLoggedIn("bench_xmltv", panel))
        return 1;
    IpTvApi api;
    const QList<ChannelLive> channels = waitForOrThrow(api.getLiveChannels());
    const QString account = LocaleApi::currentUser()->id();

    const QString gz = env.root() + QStringLiteral("/guide.xml.gz");
    const QString url = panel.baseUrl() + QStringLiteral("/guide.xml.gz");
    if (!download(url, gz)) {
        std::fprintf(stderr, "bench_xmltv: the guide download failed\n");
        return 1;
    }
    const double gzMb = double(QFile(gz).size()) / (1 << 20);

    // Baseline: xmllint reading the same file, its gzip included.
    QElapsedTimer clock;
    clock.start();
    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--stream"), QStringLiteral("--noout"), gz});
    lint.waitForFinished(600000);
    const double lintS = double(clock.nsecsElapsed()) / 1e9;
    if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0) {
        std::fprintf(stderr, "bench_xmltv: xmllint failed: %s\n", lint.readAllStandardError().left(400).constData());
        return 1;
    }

    GuideStore store(env.root() + QStringLiteral("/guide.sqlite"));
    const double beforeMb = residentMiB();
    GuideImportRequest request;
    request.account = account;
    request.sources = {url};
    request.channels = channels;
    request.store = &store;
    request.received = std::make_shared<std::atomic<qint64>>(0);
    clock.restart();
    const GuideImportResult result = QCoro::waitFor(importGuides(request));
    const double importS = double(clock.nsecsElapsed()) / 1e9;
    const double peakMb = peakMiB();
    if (!result.complete) {
        std::fprintf(stderr, "bench_xmltv: the import failed: %s\n", qPrintable(result.message));
        return 1;
    }

    // A 3-hour window of every channel.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QList<double> reads;
    int rows = 0, covered = 0;
    for (int i = 0; i < 7; ++i) {
        clock.restart();
        const QHash<QString, QList<GuideProgramme>> window = store.window(account, {}, now, now + 3 * 3600);
        reads.append(double(clock.nsecsElapsed()) / 1e6);
        covered = int(window.size());
        rows = 0;
        for (const auto &list : window)
            rows += int(list.size());
    }
    std::sort(reads.begin(), reads.end());
    const double queryMs = reads.at(reads.size() / 2);

    std::printf("guide: %.1f MB XML (%.1f MB gzip), %lld programmes for %d channels\n",
                double(result.xmlBytes) / (1 << 20), gzMb, qlonglong(result.programmes), result.channels);
    std::printf("baseline xmllint --stream --noout: %7.2f s\n", lintS);
    std::printf("import (download, gzip, XML, SQLite): %7.2f s   speed vs xmllint %.2f\n", importS, lintS / importS);
    std::printf("memory: %.1f MB before, peak %.1f MB\n", beforeMb, peakMb);
    std::printf("window: %d channels, %d programmes in 3 hours, median %.2f ms\n", covered, rows, queryMs);
    printTarget("import speed relative to xmllint --stream", lintS / importS, 0.5, "x", true);
    printTarget("peak resident memory during the import", peakMb, 200, "MB");
    printTarget("3-hour window of 5,000 channels", queryMs, 20, "ms");
    return 0;
}
