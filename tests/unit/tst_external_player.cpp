/*
 * Checks how the player service hands a stream to an outside program: which player the stored mode
 * picks, the order of its signals, the desktop's default application per MIME type, a program on
 * the PATH as fallback, private playlists, and HTTP header options. initTestCase points PATH and
 * the XDG directories into the test environment and writes shell scripts and desktop entries
 * there; each script appends its arguments to an output file that argumentsSeen reads back, polled
 * by QTRY macros because players run asynchronously. All tests share the service singleton and
 * those files, so a test that adds a script to PATH or remembers headers removes them again.
 */
#include "common/test_env.h"
#include "4_services/external_player_service.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/locale_api.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

// Stand-in video players: shell scripts that write the arguments they got, one per line.
class TestExternalPlayer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every other test; the tests below depend on the PATH, desktop entries and type
    // defaults it sets up.
    void initTestCase();
    // With only the empty test bin on PATH and no default for Matroska, the launch must fail and
    // emit exactly one notification.
    void noPlayerAnywhereNotifies();
    void modes_data();
    // Runs play() once per stored "player_mode" value and records every signal for that request in
    // order.
    void modes();
    // A script named vlc is placed in the test bin, so a type with no desktop default is opened
    // through the PATH lookup.
    void knownPlayerOnThePathIsTheFallback();
    // The .ts address holds a space, "&", ";" and "$(id)"; since the script logs one line per
    // argument, splitting or shell expansion would change what is seen.
    void defaultVideoApplicationGetsAddressAsOneArgument();
    // The AVI default's Exec runs a file named mpv, which receives a playlist file instead of the
    // address.
    void playlistReaderGetsAPrivatePlaylist();
    // Rows give a program path and the header options expected for it from one fixed set of
    // headers.
    void headerOptions_data();
    void headerOptions();
    // Drives launchExternal through all three routes (reader default, plain default, vlc on PATH)
    // with headers remembered per address.
    void knownPlayersGetTheStreamsHeaders();

private:
    // Writes an executable sh script that appends each argument, one per line, to outputFile.
    void writeScript(const QString &path, const QString &outputFile);
    // A player that also records the mode and text of every file it is given.
    void writeReaderScript(const QString &path, const QString &outputFile);
    // Expects five logged lines from a reader script: the playlist path, its mode, then its three
    // lines.
    void checkPlaylistHandedOver(const QString &outputFile, const QString &address);
    // Returns an empty list while the file does not exist yet, which lets QTRY comparisons wait
    // for the player to run.
    QStringList argumentsSeen(const QString &outputFile);

    std::unique_ptr<TestEnvironment> m_env;
    QString m_bin;
    QString m_defaultOutput;
    // The stand-in is the desktop's default for MPEG-TS only: a Matroska address finds no player.
    const QString m_address = QStringLiteral("http://127.0.0.1:1/live/demo/se cret&x;$(id)/42.ts");
    const QString m_unplayable = QStringLiteral("http://127.0.0.1:1/movie/demo/secret/7.mkv");
    // The desktop's default for AVI is a program named like a player that reads playlists.
    const QString m_forReader = QStringLiteral("http://127.0.0.1:1/movie/demo/se%20cret/8.avi");
    // Output file of the script behind the AVI default; tests reuse it, so one removes it before
    // launching.
    QString m_readerOutput;
};

void TestExternalPlayer::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    // Becomes the only PATH entry, so a player is found on the PATH only when a test writes one
    // here.
    m_bin = m_env->root() + QStringLiteral("/bin");
    QDir().mkpath(m_bin);
    // Nothing of the machine's own players or desktop settings may answer.
    qputenv("PATH", m_bin.toUtf8());
    qputenv("XDG_DATA_DIRS", (m_env->root() + QStringLiteral("/system-share")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", (m_env->root() + QStringLiteral("/system-config")).toUtf8());
    // Called between the environment setup and the desktop registration below.
    openAllContainers();
    // Registered before anything asks the desktop's settings, which are read once.
    m_defaultOutput = m_env->root() + QStringLiteral("/default-args");
    const QString script = m_env->root() + QStringLiteral("/standin-player");
    writeScript(script, m_defaultOutput);
    const QString apps = m_env->root() + QStringLiteral("/data/applications");
    QDir().mkpath(apps);
    QFile desktop(apps + QStringLiteral("/standin.desktop"));
    QVERIFY(desktop.open(QIODevice::WriteOnly));
    // "%u" makes the entry take a single address, which the script logs as one line.
    desktop.write("[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + script.toUtf8()
                  + " %u\nMimeType=video/mp2t;\n");
    desktop.close();
    // The mimeapps.list written here maps MPEG-TS to the first entry and AVI to the reader entry.
    QFile mimeapps(m_env->root() + QStringLiteral("/config/mimeapps.list"));
    QDir().mkpath(m_env->root() + QStringLiteral("/config"));
    QVERIFY(mimeapps.open(QIODevice::WriteOnly));
    m_readerOutput = m_env->root() + QStringLiteral("/reader-args");
    QDir().mkpath(m_env->root() + QStringLiteral("/readers"));
    // The reader script is named mpv, so header options for mpv apply to launches of the AVI
    // default.
    writeReaderScript(m_env->root() + QStringLiteral("/readers/mpv"), m_readerOutput);
    QFile reader(apps + QStringLiteral("/reader.desktop"));
    QVERIFY(reader.open(QIODevice::WriteOnly));
    reader.write("[Desktop Entry]\nType=Application\nName=Reader\nExec=" + m_env->root().toUtf8()
                 + "/readers/mpv %U\nMimeType=video/x-msvideo;\n");
    reader.close();
    mimeapps.write("[Default Applications]\nvideo/mp2t=standin.desktop\nvideo/x-msvideo=reader.desktop\n");
    mimeapps.close();
}

void TestExternalPlayer::writeScript(const QString &path, const QString &outputFile)
{
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The output path is wrapped in single quotes in the script, so it must contain no quote
    // character.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + outputFile.toUtf8() + "'; done\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestExternalPlayer::writeReaderScript(const QString &path, const QString &outputFile)
{
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // For each argument the script logs the path, and when it is a regular file also "mode" with
    // its octal permission bits from stat, then its contents.
    const QByteArray out = "'" + outputFile.toUtf8() + "'";
    // Desktop entries hand over local files as "file://" addresses.
    script.write("#!/bin/sh\nfor a in \"$@\"; do f=\"${a#file://}\"; printf '%s\\n' \"$f\" >> " + out + "; if [ -f \"$f\" ]; then "
                 "/usr/bin/stat -c 'mode %a' \"$f\" >> " + out + "; /bin/cat \"$f\" >> " + out + "; fi; done\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestExternalPlayer::checkPlaylistHandedOver(const QString &outputFile, const QString &address)
{
    // The command line holds a playlist's path, never the address; the playlist is the
    // user's alone and is gone once read.
    QTRY_COMPARE(argumentsSeen(outputFile).size(), 5);
    // Read again after the wait, because the QTRY above only guarantees five lines at some poll.
    const QStringList seen = argumentsSeen(outputFile);
    const QString playlist = seen[0];
    QVERIFY2(playlist.startsWith(QLatin1Char('/')) && playlist.endsWith(QStringLiteral(".m3u")), qPrintable(playlist));
    // "cret" also catches the percent-encoded "se%20cret" of the AVI address.
    QVERIFY(!playlist.contains(QStringLiteral("secret")) && !playlist.contains(QStringLiteral("cret")));
    // "mode 600" means only the owner may read or write the playlist; the last line is the address
    // itself.
    QCOMPARE(seen.mid(1), (QStringList{"mode 600", "#EXTM3U", "#EXTINF:-1,The Title", address}));
    // Polls until the service has removed the playlist after the player read it.
    QTRY_VERIFY(!QFile::exists(playlist));
}

QStringList TestExternalPlayer::argumentsSeen(const QString &outputFile)
{
    QFile file(outputFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline; an empty argument would vanish
    // as well.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestExternalPlayer::noPlayerAnywhereNotifies()
{
    auto *service = ExternalPlayerService::instance();
    QSignalSpy notifications(service, &ExternalPlayerService::notificationRequested);
    QVERIFY(!service->launchExternal(m_unplayable));
    QCOMPARE(notifications.size(), 1);
    QCOMPARE(notifications[0][0].toString(), QStringLiteral("No External Player Found"));
    QCOMPARE(notifications[0][1].toString(), QStringLiteral("Please install VLC, MX Player, or another video player app."));
    // The fourth notification argument is checked as 3000; the third is not checked.
    QCOMPARE(notifications[0][3].toInt(), 3000);
}

void TestExternalPlayer::modes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("choice"); // answer to the sheet, when asked
    QTest::addColumn<bool>("builtInOpens"); // whether something opens the built-in player
    QTest::addColumn<QStringList>("expected");
    // Only the first builtInClosed answer counts, so the result is 12.5 and 60.
    const QStringList builtIn{"starting builtIn", "builtIn Title", "finished [12.5,60]"};
    const QStringList external{"starting external", "notified", "finished none"};
    QTest::newRow("nothing stored") << QString() << 0 << true << builtIn;
    QTest::newRow("builtin") << "builtin" << 0 << true << builtIn;
    // An unrecognised mode string behaves as built-in.
    QTest::newRow("unknown text") << "vlc" << 0 << true << builtIn;
    // External on an address with no player at this point: a notification, then a finish with no
    // result.
    QTest::newRow("external, launch fails") << "external" << 0 << true << external;
    QTest::newRow("ask, dismissed") << "ask" << int(ExternalPlayerService::Dismissed) << true
                                    << QStringList{"finished none"};
    QTest::newRow("ask, built-in") << "ask" << int(ExternalPlayerService::BuiltIn) << true << builtIn;
    QTest::newRow("ask, external") << "ask" << int(ExternalPlayerService::External) << true << external;
    // Nothing would ever answer: the request ends without a result instead of hanging.
    QTest::newRow("builtin, nothing opens it") << "builtin" << 0 << false
                                               << QStringList{"starting builtIn", "finished none"};
}

void TestExternalPlayer::modes()
{
    QFETCH(QString, stored);
    QFETCH(int, choice);
    QFETCH(bool, builtInOpens);
    QFETCH(QStringList, expected);
    auto *service = ExternalPlayerService::instance();
    // An empty row value removes the setting instead of writing an empty string, covering the
    // unset case.
    if (stored.isEmpty())
        QCoro::waitFor(settingsLocale().remove(QStringLiteral("player_mode")));
    else
        QCoro::waitFor(settingsLocale().write(QStringLiteral("player_mode"), stored));

    // Every step in the order it happens, each checked against the request it belongs to.
    QStringList happened;
    // Stays -1 until play() returns; every handler compares its request number against it.
    int request = -1;
    // Destroyed at the end of each row, which disconnects these lambdas before the next row reuses
    // the singleton and they would refer to dead locals.
    QObject context;
    connect(service, &ExternalPlayerService::notificationRequested, &context, [&] { happened << "notified"; });
    connect(service, &ExternalPlayerService::playStarting, &context,
            [&](int r, ExternalPlayerService::Choice player) {
                QCOMPARE(r, request);
                happened << (player == ExternalPlayerService::BuiltIn ? "starting builtIn" : "starting external");
            });
    if (builtInOpens) {
        connect(service, &ExternalPlayerService::builtInRequested, &context,
                [&](int r, const QString &title, const QString &address, const QVariantMap &properties) {
                    QCOMPARE(r, request);
                    QCOMPARE(address, m_unplayable);
                    QCOMPARE(properties.value("isLive").toBool(), false);
                    happened << "builtIn " + title;
                    // As the application does when its player screen closes; a second answer
                    // for the same request is ignored.
                    QTimer::singleShot(0, service, [service, r] {
                        service->builtInClosed(r, QVariantList{12.5, 60.0});
                        service->builtInClosed(r, QVariantList{1.0, 2.0});
                    });
                });
    }
    // A valid result is the list given to builtInClosed; an invalid one is logged as "finished
    // none".
    connect(service, &ExternalPlayerService::playFinished, &context, [&](int r, const QVariant &result) {
        QCOMPARE(r, request);
        happened << (result.isValid()
                         ? QStringLiteral("finished [%1,%2]").arg(result.toList().value(0).toDouble()).arg(result.toList().value(1).toDouble())
                         : QStringLiteral("finished none"));
    });
    QSignalSpy asked(service, &ExternalPlayerService::choiceRequested);
    request = service->play("Title", m_unplayable, {{"isLive", false}});
    QVERIFY(request > 0);
    // Nothing happens before play() returns: callers first learn their request number.
    QVERIFY(happened.isEmpty());
    // Only the "ask" mode emits choiceRequested; the chosen answer is given only after the sheet
    // was asked.
    if (stored == u"ask") {
        QTRY_COMPARE(asked.size(), 1);
        QVERIFY(happened.isEmpty()); // nothing runs before the answer
        service->resolveChoice(choice);
    }
    // Steps run after play() returns, so the list is polled until it matches.
    QTRY_COMPARE(happened, expected);
    // Nothing more comes for the request afterwards.
    QTest::qWait(50);
    // Compared again after the wait so a late or duplicate signal would fail the row.
    QCOMPARE(happened, expected);
}

void TestExternalPlayer::knownPlayerOnThePathIsTheFallback()
{
    const QString output = m_env->root() + QStringLiteral("/fallback-args");
    writeReaderScript(m_bin + QStringLiteral("/vlc"), output);
    QVERIFY(ExternalPlayerService::instance()->launchExternal(m_unplayable, QStringLiteral("The Title")));
    checkPlaylistHandedOver(output, m_unplayable);
    // Removed so later tests again find no player on the PATH for Matroska.
    QFile::remove(m_bin + QStringLiteral("/vlc"));
}

void TestExternalPlayer::defaultVideoApplicationGetsAddressAsOneArgument()
{
    QVERIFY(ExternalPlayerService::instance()->launchExternal(m_address));
    // The whole address must arrive as exactly one argument, unchanged.
    QTRY_COMPARE(argumentsSeen(m_defaultOutput), QStringList{m_address});
}

void TestExternalPlayer::playlistReaderGetsAPrivatePlaylist()
{
    QVERIFY(ExternalPlayerService::instance()->launchExternal(m_forReader, QStringLiteral("The Title")));
    checkPlaylistHandedOver(m_readerOutput, m_forReader);
}

void TestExternalPlayer::headerOptions_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    // The full path's file name is what counts; Cookie, authorization and the line without a colon
    // are dropped, and trailing "\r" or "\n" is cut.
    QTest::newRow("mpv") << "/usr/bin/mpv"
                         << QStringList{"--user-agent=Agent/1 (X11)", "--referrer=http://r.test/",
                                        "--http-header-fields-append=X-Token: t, 1",
                                        "--http-header-fields-append=Origin: http://o.test"};
    // vlc gets only the user agent and referrer; the further fields have no option there.
    QTest::newRow("vlc: no option for further fields") << "vlc"
                                                       << QStringList{"--http-user-agent=Agent/1 (X11)",
                                                                      "--http-referrer=http://r.test/"};
    QTest::newRow("a player not known to take them") << "/usr/bin/totem" << QStringList{};
    // A name that merely contains mpv gets nothing.
    QTest::newRow("a look-alike name") << "/opt/mpv-wrapper" << QStringList{};
}

void TestExternalPlayer::headerOptions()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    // A cookie and an authorization stay off the command line; a line break cannot start a
    // second option or field.
    const StreamHeaders::Headers headers{QStringLiteral("Agent/1 (X11)"), QStringLiteral("http://r.test/\n"),
                                         QStringLiteral("X-Token: t, 1\nCookie: s=secret\nauthorization: Basic c2VjcmV0\n"
                                                        "no colon\nOrigin: http://o.test\r")};
    QCOMPARE(ExternalPlayerService::headerArguments(program, headers), arguments);
    // No headers give no arguments, whatever the program.
    QCOMPARE(ExternalPlayerService::headerArguments(program, {}), QStringList());
}

void TestExternalPlayer::knownPlayersGetTheStreamsHeaders()
{
    // The desktop's default player is mpv: it gets the options before the private playlist.
    StreamHeaders::remember(m_forReader, {QStringLiteral("Agent/1"), {}, QStringLiteral("X-Token: t, 1")});
    // Removed first so the line count below covers only this launch.
    QFile::remove(m_readerOutput);
    QVERIFY(ExternalPlayerService::instance()->launchExternal(m_forReader, QStringLiteral("The Title")));
    // Seven lines: two options, the playlist path, its mode and the three playlist lines.
    QTRY_COMPARE(argumentsSeen(m_readerOutput).size(), 7);
    QStringList seen = argumentsSeen(m_readerOutput);
    QCOMPARE(seen.mid(0, 2), (QStringList{"--user-agent=Agent/1", "--http-header-fields-append=X-Token: t, 1"}));
    QCOMPARE(seen.mid(3), (QStringList{"mode 600", "#EXTM3U", "#EXTINF:-1,The Title", m_forReader}));
    // Clearing the remembered headers keeps them from reaching later launches of this address.
    StreamHeaders::remember(m_forReader, {});

    // A player that takes no such options gets the address alone, as before.
    StreamHeaders::remember(m_address, {QStringLiteral("Agent/1"), {}, {}});
    QFile::remove(m_defaultOutput);
    QVERIFY(ExternalPlayerService::instance()->launchExternal(m_address));
    // The plain default entry is not given options, so the address is still the only argument.
    QTRY_COMPARE(argumentsSeen(m_defaultOutput), QStringList{m_address});
    StreamHeaders::remember(m_address, {});

    // VLC found on the path, no default application for the type.
    const QString output = m_env->root() + QStringLiteral("/vlc-header-args");
    // With a vlc script on PATH, Matroska now opens through the fallback with vlc's header
    // options.
    writeReaderScript(m_bin + QStringLiteral("/vlc"), output);
    StreamHeaders::remember(m_unplayable, {QStringLiteral("Agent/2"), QStringLiteral("http://r.test/"), {}});
    QVERIFY(ExternalPlayerService::instance()->launchExternal(m_unplayable, QStringLiteral("The Title")));
    QTRY_COMPARE(argumentsSeen(output).size(), 7);
    seen = argumentsSeen(output);
    QCOMPARE(seen.mid(0, 2), (QStringList{"--http-user-agent=Agent/2", "--http-referrer=http://r.test/"}));
    QCOMPARE(seen.last(), m_unplayable);
    // Index 2 is the playlist path, which must be deleted once read.
    QTRY_VERIFY(!QFile::exists(seen.at(2)));
    QFile::remove(m_bin + QStringLiteral("/vlc"));
    StreamHeaders::remember(m_unplayable, {});
}

QTEST_GUILESS_MAIN(TestExternalPlayer)
#include "tst_external_player.moc"
