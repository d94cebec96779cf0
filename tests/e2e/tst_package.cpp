// The installable player: `cmake --install` into a temporary prefix, the files that lands, the
// desktop entry and AppStream data checked by their validators, the Debian package CPack makes,
// and the installed executable started against a demo panel.
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "2_data/api/auth_api.h"
#include "2_data/store/settings.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One id names the desktop entry, the AppStream file and every icon.
const QString appId = QStringLiteral("example.tesselplayer.TesselPlayer");
// Each size has a PNG under hicolor/NxN; installsItsFiles checks it is square and opaque at its
// centre.
const QList<int> iconSizes{16, 24, 32, 48, 64, 128, 256, 512};

// status stays -1 when the tool failed to start, did not finish or crashed; otherwise it is the
// exit code.
struct Run
{
    int status{-1};
    QString output;
};

// A tool run to its end; standard output and error together.
Run run(const QString &program, const QStringList &arguments, int timeoutMs = 300000)
{
    QProcess process;
    // Merged so that a failing QVERIFY2 shows the tool's error messages too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    // Five minutes by default; a tool that overruns is killed and reaped, and the output names it
    // instead.
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("%1 did not finish").arg(program);
        return result;
    }
    // A crash counts as -1, so a check for status 0 fails.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// What the installation must hold, relative to its prefix.
QStringList expectedFiles()
{
    QStringList files{
        QStringLiteral("bin/tessel-player"),
        QStringLiteral("lib/tessel-player/bin/tessel-player"),
        QStringLiteral("lib/tessel-player/bin/libautolaunch_plugin.so"),
        QStringLiteral("lib/tessel-player/qml/Tessel/qmldir"),
        QStringLiteral("lib/tessel-player/qml/Tessel/libtessel_uiplugin.so"),
        QStringLiteral("share/applications/") + appId + QStringLiteral(".desktop"),
        QStringLiteral("share/metainfo/") + appId + QStringLiteral(".metainfo.xml"),
        QStringLiteral("share/icons/hicolor/scalable/apps/") + appId + QStringLiteral(".svg"),
    };
    // Seven libraries, each at lib/tessel-player/bin/libtessel_<name>.so.
    for (const char *library : {"foundation", "data", "logic", "services", "player", "app", "ui"})
        files << QStringLiteral("lib/tessel-player/bin/libtessel_%1.so").arg(QLatin1String(library));
    // Five QML modules, each a qmldir and a plugin; folder and plugin name differ, e.g. Core gives
    // lib/tessel-player/qml/Tessel/Core/libtessel_appplugin.so.
    for (const auto &[folder, plugin] : {std::pair{"Core", "app"}, {"Data", "data"}, {"Logic", "logic"},
                                         {"Services", "services"}, {"Player", "player"}}) {
        files << QStringLiteral("lib/tessel-player/qml/Tessel/%1/qmldir").arg(QLatin1String(folder))
              << QStringLiteral("lib/tessel-player/qml/Tessel/%1/libtessel_%2plugin.so")
                     .arg(QLatin1String(folder), QLatin1String(plugin));
    }
    // For 48 this gives share/icons/hicolor/48x48/apps/ followed by the id and ".png".
    for (int size : iconSizes)
        files << QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + appId + QStringLiteral(".png");
    return files;
}

// Gathers standard output into seen in 200 ms slices until the needle appears, the process stops
// or the time is up; seen keeps everything read, for the failure message.
bool waitForLine(QProcess &process, const QByteArray &needle, QByteArray &seen, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs && !seen.contains(needle) && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        seen += process.readAllStandardOutput();
    }
    return seen.contains(needle);
}

} // namespace

// One installation, made in initTestCase inside m_work, serves every test function.
class TestPackage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void installsItsFiles();
    void desktopDataValidates();
    void debianPackage();
    void installedPlayerRuns();

private:
    QString m_buildDir;
    QTemporaryDir m_work;
    QString m_prefix;
};

void TestPackage::initTestCase()
{
    // The build tree is the parent of the executable's directory: ".../build/bin/tessel-player"
    // gives ".../build/bin/..", and cleanPath makes it ".../build".
    m_buildDir = QFileInfo(QStringLiteral(TESSEL_PLAYER_PATH)).absoluteDir().absoluteFilePath(QStringLiteral(".."));
    m_buildDir = QDir::cleanPath(m_buildDir);
    QVERIFY(m_work.isValid());
    m_prefix = m_work.filePath(QStringLiteral("prefix"));
    // Installs from the build tree into the prefix; every later test reads from here.
    const Run install = run(QStringLiteral("cmake"), {QStringLiteral("--install"), m_buildDir, QStringLiteral("--prefix"), m_prefix});
    QVERIFY2(install.status == 0, qPrintable(install.output));
}

void TestPackage::installsItsFiles()
{
    QStringList installed;
    // Hidden and System widen the listing, so files a plain listing would skip are still held
    // against the checks below.
    QDirIterator it(m_prefix, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        installed << QDir(m_prefix).relativeFilePath(it.next());
    // Each expected path must be there.
    for (const QString &file : expectedFiles())
        QVERIFY2(installed.contains(file), qPrintable(file + QStringLiteral(" is missing")));
    // Only the player: no test, benchmark or tool of the build.
    for (const QString &file : std::as_const(installed)) {
        const QString name = QFileInfo(file).fileName();
        // Test, benchmark and helper programs and static archives are recognised by name.
        QVERIFY2(!name.startsWith(QLatin1String("tst_")) && !name.startsWith(QLatin1String("bench_"))
                     && name != QLatin1String("demo-panel") && name != QLatin1String("store_writer")
                     && name != QLatin1String("tessel-icon-render") && !name.endsWith(QLatin1String(".a")),
                 qPrintable(file));
    }
    // The command on the path is a link into the private tree, where the QML modules are found.
    const QFileInfo command(m_prefix + QStringLiteral("/bin/tessel-player"));
    QVERIFY(command.isSymLink());
    // symLinkTarget gives an absolute path, so it is compared with the absolute path of the real
    // executable.
    QCOMPARE(command.symLinkTarget(), QFileInfo(m_prefix + QStringLiteral("/lib/tessel-player/bin/tessel-player")).absoluteFilePath());
    QVERIFY(command.isExecutable());

    for (int size : iconSizes) {
        const QImage icon(m_prefix + QStringLiteral("/share/icons/hicolor/%1x%1/apps/").arg(size) + appId + QStringLiteral(".png"));
        QCOMPARE(icon.size(), QSize(size, size));
        // Drawn, not empty: the centre is the play mark, white and opaque.
        QCOMPARE(icon.pixelColor(size / 2, size / 2).alpha(), 255);
    }

    // No installed program or library looks for anything in the build tree.
    for (const QString &file : std::as_const(installed)) {
        // Only the shared libraries and the two executables, both ending in bin/tessel-player, are
        // inspected.
        if (!file.endsWith(QLatin1String(".so")) && !file.endsWith(QLatin1String("bin/tessel-player")))
            continue;
        // readelf -d prints the dynamic section, including RPATH and RUNPATH, where a build-tree
        // path would show up.
        const Run dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), m_prefix + QLatin1Char('/') + file});
        QVERIFY2(dynamic.status == 0, qPrintable(dynamic.output));
        QVERIFY2(!dynamic.output.contains(m_buildDir), qPrintable(file + QStringLiteral(": ") + dynamic.output));
    }
}

void TestPackage::desktopDataValidates()
{
    const Run desktop = run(QStringLiteral("desktop-file-validate"),
                            {m_prefix + QStringLiteral("/share/applications/") + appId + QStringLiteral(".desktop")});
    // Exit 0 and nothing printed: a warning fails too.
    QVERIFY2(desktop.status == 0 && desktop.output.trimmed().isEmpty(), qPrintable(desktop.output));
    // --no-net keeps the validation offline.
    const Run metainfo = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"),
                              m_prefix + QStringLiteral("/share/metainfo/") + appId + QStringLiteral(".metainfo.xml")});
    QVERIFY2(metainfo.status == 0, qPrintable(metainfo.output));
}

void TestPackage::debianPackage()
{
    const QString out = m_work.filePath(QStringLiteral("deb"));
    // -B puts the package in the work directory; the configuration CMake wrote in the build tree
    // drives it.
    const Run cpack = run(QStringLiteral("cpack"), {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out,
                                                    QStringLiteral("--config"), m_buildDir + QStringLiteral("/CPackConfig.cmake")});
    QVERIFY2(cpack.status == 0, qPrintable(cpack.output));
    const QStringList debs = QDir(out).entryList({QStringLiteral("tessel-player_*.deb")}, QDir::Files);
    // Exactly one package file must come out.
    QCOMPARE(debs.size(), 1);
    const QString deb = out + QLatin1Char('/') + debs.first();

    const Run contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    QVERIFY2(contents.status == 0, qPrintable(contents.output));
    // The listing shows entries as "./usr/...", so each path relative to the prefix is looked for
    // under /usr.
    for (const QString &file : expectedFiles())
        QVERIFY2(contents.output.contains(QStringLiteral(" ./usr/") + file), qPrintable(file + QStringLiteral(" not in the package")));
    // The command link is kept relative inside the package.
    QVERIFY(contents.output.contains(QStringLiteral("./usr/bin/tessel-player -> ../lib/tessel-player/bin/tessel-player")));
    QVERIFY(!contents.output.contains(QStringLiteral("demo-panel")));
    QVERIFY(!contents.output.contains(QStringLiteral("/tst_")));

    // Linked libraries come from this machine's packages; QML modules and fonts are named.
    const Run depends = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
    QVERIFY2(depends.status == 0, qPrintable(depends.output));
    for (const char *package : {"libmpv", "libqt6quick6", "libqt6dbus6", "libc6", "qml6-module-qtquick-controls",
                                "qt6-virtualkeyboard-plugin", "fonts-inter"})
        QVERIFY2(depends.output.contains(QLatin1String(package)), qPrintable(QLatin1String(package) + QStringLiteral(": ") + depends.output));
    // No dependency on another tessel package: everything of its own ships in this one.
    QVERIFY2(!depends.output.contains(QStringLiteral("tessel")), qPrintable(depends.output));
}

void TestPackage::installedPlayerRuns()
{
    // The player started below inherits this process's environment, so it reads the store in this
    // test's temporary directory.
    TestEnvironment env;
    openAllContainers();
    DemoPanelProcess panel;
    QVERIFY(panel.isRunning());
    // A saved account on the demo panel, as after a login in an earlier run.
    QVERIFY(QCoro::waitFor(AuthApi().login(QStringLiteral("demo"), QStringLiteral("demo"), panel.baseUrl())).has_value());
    Settings::instance()->acceptDisclaimer();
    QVERIFY(Settings::instance()->setDeviceType(QStringLiteral("tv")));
    // Flushed and closed, so the store files hold the account and the settings before the player
    // process opens them.
    TestEnvironment::restartStore();
    panel.requests(true);

    QProcess player;
    player.start(m_prefix + QStringLiteral("/bin/tessel-player"), {});
    QVERIFY(player.waitForStarted());
    QByteArray output;
    // Reaching /home shows that the saved account was read.
    const bool home = waitForLine(player, "Route: /home", output);
    // Read while the player still runs, because its maps entry goes away when it exits.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(player.processId()));
    const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    // Polls the panel's request log for up to 20 seconds for any catalogue call.
    const bool answered = QTest::qWaitFor([&panel] {
        return panel.requests().filter(QStringLiteral("player_api.php get_")).size() > 0;
    }, 20000);
    player.terminate();
    // A player that ignores terminate for ten seconds is killed.
    if (!player.waitForFinished(10000)) {
        player.kill();
        player.waitForFinished();
    }
    // Checks come after the player is stopped, so every piece of evidence is collected first.
    QVERIFY2(home, output.constData());
    // Its own libraries and QML modules, from the installation.
    const QByteArray installedApp = QFile::encodeName(m_prefix) + "/lib/tessel-player/bin/libtessel_app.so";
    const QByteArray installedUi = QFile::encodeName(m_prefix) + "/lib/tessel-player/qml/Tessel/libtessel_uiplugin.so";
    QVERIFY2(mapped.contains(installedApp) && mapped.contains(installedUi), mapped.constData());
    // The trailing slash keeps a sibling directory such as ".../build2" from counting as the build
    // tree ".../build".
    QVERIFY(!mapped.contains(QFile::encodeName(m_buildDir) + "/"));
    // The home screen asked the panel for the account's catalogue.
    QVERIFY(answered);
}

// No GUI in this process: the player runs as a separate process.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
