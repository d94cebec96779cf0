/*
 * Drives UpdateService's version check and UpdateDownload's package fetch against one
 * DemoPanelProcess started in initTestCase, whose announced version and faults each test sets
 * before acting. initTestCase also registers a shell script as the default opener for .deb
 * packages; it appends each argument to a file, which installerArguments reads to see what was
 * handed over. init resets the faults, the version, that file and the documents directory before
 * every test, so no test depends on another's leftovers. Outcomes are observed through QSignalSpy
 * on the services' signals and through StdoutCapture for log lines.
 */
#include "common/demo_panel_process.h"
#include "common/stdout_capture.h"
#include "common/test_env.h"
#include "1_foundation/app_error.h"
#include "build_config.h"
#include "4_services/update_download.h"
#include "4_services/update_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// The update check and the package download against the demo panel: the version comparison,
// the document's members and its bad forms, every row of the failure table, the checks before
// a package is installed, and the hand-over to a stand-in installer that the temporary
// desktop settings make the default for Debian packages.
class TestUpdateService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void comparison_data();
    void comparison();
    void document_data();
    void document();
    void targetPath_data();
    void targetPath();
    void check_data();
    void check();
    void screenGoneBeforeTheReply();
    void verifiedPackageIsHandedOver_data();
    void verifiedPackageIsHandedOver();
    void refusal_data();
    void refusal();
    void downloadFails_data();
    void downloadFails();
    void closingCancels();
    void noInstallerForThePackage();

private:
    // The offer the panel makes now (the check's updateAvailable arguments).
    QVariantList offer();
    // One entry per argument the script received, or empty when it never ran and the file is
    // absent.
    QStringList installerArguments();
    // Hidden and system files are listed too, so a leftover partial download shows whatever its
    // name.
    QStringList documents();

    // Created first and kept for the whole case; its root holds the settings, the script and the
    // documents directory.
    std::unique_ptr<TestEnvironment> m_env;
    // One panel serves every test; its address is UpdateService's host except during check's
    // closed-port row.
    std::unique_ptr<DemoPanelProcess> m_panel;
    QString m_installerOutput;
};

void TestUpdateService::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    const QString root = m_env->root();
    // Only the temporary desktop settings may answer, with the system's type database.
    QDir().mkpath(root + QStringLiteral("/system-share"));
    // The system type database is linked in so .deb files still get their type while XDG_DATA_DIRS
    // points only under root.
    QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), root + QStringLiteral("/system-share/mime")));
    // Pointing both search paths under root keeps system-wide applications and defaults from
    // answering.
    qputenv("XDG_DATA_DIRS", (root + QStringLiteral("/system-share")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", (root + QStringLiteral("/system-config")).toUtf8());
    m_installerOutput = root + QStringLiteral("/installer-args");
    const QString script = root + QStringLiteral("/stand-in installer");
    QFile installer(script);
    QVERIFY(installer.open(QIODevice::WriteOnly));
    // printf '%s\n' with "$a" quoted writes each argument on its own line, so an argument
    // containing blanks stays one line.
    installer.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + m_installerOutput.toUtf8() + "'; done\n");
    installer.close();
    // The owner must be able to execute it for the desktop entry to run it.
    installer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString apps = root + QStringLiteral("/data/applications");
    QDir().mkpath(apps);
    QFile desktop(apps + QStringLiteral("/standin-installer.desktop"));
    QVERIFY(desktop.open(QIODevice::WriteOnly));
    // Exec quotes the script path, which contains a blank; %f passes one file path.
    desktop.write("[Desktop Entry]\nType=Application\nName=Stand-in installer\nExec=\"" + script.toUtf8()
                  + "\" %f\nMimeType=application/vnd.debian.binary-package;\n");
    desktop.close();
    QFile mimeapps(root + QStringLiteral("/config/mimeapps.list"));
    QVERIFY(mimeapps.open(QIODevice::WriteOnly));
    mimeapps.write("[Default Applications]\napplication/vnd.debian.binary-package=standin-installer.desktop\n");
    mimeapps.close();

    // The downloads below come from a loopback panel over plain http.
    QVERIFY2(BuildConfig::updateLoopbackHttp, "configure with -DTESSEL_UPDATE_LOOPBACK_HTTP=ON, as scripts/test does");
    m_panel = std::make_unique<DemoPanelProcess>();
    QVERIFY(m_panel->isRunning());
    UpdateService::setHost(m_panel->baseUrl());
    // Downloads must land under root, as targetPath and documents() assume.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), root + QStringLiteral("/documents"));
}

void TestUpdateService::init()
{
    // An empty version makes the panel announce the player's own version, so a check finds nothing
    // newer unless a test sets one.
    m_panel->clearFaults();
    m_panel->setUpdateVersion(QString());
    QFile::remove(m_installerOutput);
    QDir(m_env->root() + QStringLiteral("/documents")).removeRecursively();
}

// Runs a quiet check and waits up to 15 s; a timeout or any count but one offer gives an empty
// list, which callers catch by requiring five arguments: version, notes, address, mandatory,
// checksum.
QVariantList TestUpdateService::offer()
{
    UpdateService service;
    QSignalSpy available(&service, &UpdateService::updateAvailable);
    QSignalSpy finished(&service, &UpdateService::checkFinished);
    service.checkForUpdates(false);
    if (!finished.wait(15000) || available.size() != 1)
        return {};
    return available.first();
}

QStringList TestUpdateService::installerArguments()
{
    QFile file(m_installerOutput);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList TestUpdateService::documents()
{
    return QDir(m_env->root() + QStringLiteral("/documents")).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Up to three parts compare as numbers; missing or non-numeric parts count as 0, a fourth part is
// ignored, and an empty offer is never newer. "2.0.0-beta" still beats "1.9.9" on its first part.
void TestUpdateService::comparison_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<bool>("newer");
    QTest::newRow("patch") << "1.0.0" << "1.0.1" << true;
    QTest::newRow("missing part is 0") << "1.2" << "1.2.0" << false;
    QTest::newRow("numbers, not text") << "1.10.0" << "1.9.9" << false;
    QTest::newRow("non-numeric part is 0") << "1.9.9" << "2.0.0-beta" << true;
    QTest::newRow("fourth part ignored") << "1.0.0" << "1.0.0.5" << false;
    QTest::newRow("older") << "2.0.0" << "1.99.99" << false;
    QTest::newRow("empty offer") << "0.1.0" << "" << false;
}

void TestUpdateService::comparison()
{
    QFETCH(QString, installed);
    QFETCH(QString, latest);
    QFETCH(bool, newer);
    QCOMPARE(UpdateService::isUpdateAvailable(installed, latest), newer);
}

// Missing or null members take defaults (version "1.0.0", the fixed notes, not mandatory, empty
// address); mandatory holds only for JSON true. A member of the wrong type, or a non-object top
// level, raises TypeError; text that is not JSON raises FormatException with the parser's message.
void TestUpdateService::document_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error"); // empty: decodes
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("mandatory");
    const QString defaultNotes = QStringLiteral("Bug fixes and performance improvements.");
    QTest::newRow("version only") << QByteArray(R"({"version":"1.0.1"})") << QString() << "1.0.1" << defaultNotes << false;
    QTest::newRow("empty object") << QByteArray("{}") << QString() << "1.0.0" << defaultNotes << false;
    QTest::newRow("null members take defaults") << QByteArray(R"({"version":null,"release_notes":null})") << QString()
                                                << "1.0.0" << defaultNotes << false;
    QTest::newRow("mandatory") << QByteArray(R"({"version":"2","release_notes":"N","mandatory":true})") << QString()
                               << "2" << "N" << true;
    QTest::newRow("mandatory as text") << QByteArray(R"({"mandatory":"true"})") << QString() << "1.0.0" << defaultNotes << false;
    QTest::newRow("mandatory as 1") << QByteArray(R"({"mandatory":1})") << QString() << "1.0.0" << defaultNotes << false;
    QTest::newRow("version as number") << QByteArray(R"({"version":1.1})") << "TypeError: \"version\" is not a text"
                                       << "" << "" << false;
    QTest::newRow("notes as number") << QByteArray(R"({"release_notes":42})") << "TypeError: \"release_notes\" is not a text"
                                     << "" << "" << false;
    QTest::newRow("address as object") << QByteArray(R"({"download_url":{}})") << "TypeError: \"download_url\" is not a text"
                                       << "" << "" << false;
    QTest::newRow("checksum as number") << QByteArray(R"({"sha256":5})") << "TypeError: \"sha256\" is not a text"
                                        << "" << "" << false;
    QTest::newRow("array") << QByteArray(R"([{"version":"9"}])") << "TypeError: the version document is not a JSON object"
                           << "" << "" << false;
    QTest::newRow("HTML") << QByteArray("<html></html>") << "FormatException: illegal value" << "" << "" << false;
    QTest::newRow("cut short") << QByteArray(R"({"version":"1)") << "FormatException: unterminated string" << "" << "" << false;
}

void TestUpdateService::document()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(QString, version);
    QFETCH(QString, notes);
    QFETCH(bool, mandatory);
    // A row meant to fail that decodes fails the QVERIFY2; one meant to decode that throws fails
    // comparing its text with the empty expected error.
    try {
        const VersionOffer offer = UpdateService::decodeVersionDocument(body);
        QVERIFY2(error.isEmpty(), "decoded what should fail");
        QCOMPARE(offer.version, version);
        QCOMPARE(offer.releaseNotes, notes);
        QCOMPARE(offer.mandatory, mandatory);
        QCOMPARE(offer.downloadUrl, QString());
    } catch (const AppError &e) {
        QCOMPARE(e.text(), error);
    }
}

// Name is a fixed prefix, the version, and the extension of the address's last path segment
// without its query; '/', '$', '(' and ')' become '_', so "../../.profile" gives ".._.._.profile"
// and the file stays directly in documents.
void TestUpdateService::targetPath_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("Debian package") << "2.1.0" << "https://dl.example/tessel-player_2.1.0_amd64.deb"
                                    << "tessel_player_update_2.1.0.deb";
    QTest::newRow("AppImage") << "2.1.0" << "https://dl.example/Tessel.AppImage?x=1" << "tessel_player_update_2.1.0.AppImage";
    QTest::newRow("no extension") << "3" << "https://dl.example/latest" << "tessel_player_update_3";
    QTest::newRow("no address") << "2.1.0" << "" << "tessel_player_update_2.1.0";
    // The document's texts never lead out of the directory.
    QTest::newRow("slashes in the version") << "../../.profile" << "https://dl.example/p.deb"
                                            << "tessel_player_update_.._.._.profile.deb";
    QTest::newRow("odd extension") << "1" << "https://dl.example/p.d$(x)" << "tessel_player_update_1.d__x_";
}

void TestUpdateService::targetPath()
{
    QFETCH(QString, version);
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(UpdateService::targetPath(version, url), m_env->root() + QStringLiteral("/documents/") + name);
}

// Each fault makes the panel misbehave on the version request; failures are the "Type: message"
// texts the service logs. "closed-port" is handled by the test, not the panel.
void TestUpdateService::check_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("announced"); // empty: the player's own version
    QTest::addColumn<QString>("failure");   // empty: the check succeeds
    QTest::addColumn<bool>("update");
    QTest::newRow("up to date") << QString() << QString() << QString() << false;
    QTest::newRow("newer") << QString() << "99.0.0" << QString() << true;
    QTest::newRow("older") << QString() << "0.0.9" << QString() << false;
    QTest::newRow("status 500") << "update-500" << "99.0.0" << "HttpException: Status code 500" << false;
    QTest::newRow("HTML page") << "update-html" << "99.0.0" << "FormatException: illegal value" << false;
    QTest::newRow("huge") << "update-huge" << "99.0.0" << "HttpException: The provider's reply is too large" << false;
    QTest::newRow("packed huge") << "update-bomb" << "99.0.0" << "HttpException: The reply could not be decoded" << false;
    QTest::newRow("array") << "update-array" << "99.0.0" << "TypeError: the version document is not a JSON object" << false;
    QTest::newRow("version as number") << "update-version-number" << "99.0.0" << "TypeError: \"version\" is not a text"
                                       << false;
    QTest::newRow("no answer") << "update-stalled" << "99.0.0" << "HttpException: Timed out" << false;
    QTest::newRow("nothing listens") << "closed-port" << "99.0.0" << "HttpException: Connection refused" << false;
}

void TestUpdateService::check()
{
    QFETCH(QString, fault);
    QFETCH(QString, announced);
    QFETCH(QString, failure);
    QFETCH(bool, update);
    m_panel->setUpdateVersion(announced);
    // Port 1 on loopback, where nothing listens.
    if (fault == u"closed-port")
        UpdateService::setHost(QStringLiteral("http://127.0.0.1:1"));
    else if (!fault.isEmpty())
        m_panel->setFault(fault);
    // The background check (quiet) and the settings' check (loud) on the same reply.
    for (const bool loud : {false, true}) {
        // Each pass uses a fresh service and capture; failures are logged in both modes, but only
        // the loud check requests a message, and "up to date" is only shown when loud.
        StdoutCapture out;
        UpdateService service;
        QSignalSpy available(&service, &UpdateService::updateAvailable);
        QSignalSpy messages(&service, &UpdateService::messageRequested);
        QSignalSpy finished(&service, &UpdateService::checkFinished);
        service.checkForUpdates(loud);
        QVERIFY(finished.wait(20000));
        QCOMPARE(available.size(), update ? 1 : 0);
        QStringList expected;
        if (!failure.isEmpty()) {
            QVERIFY2(out.text().contains("Update check failed: " + failure.toUtf8() + "\n"), out.text().constData());
            if (loud)
                expected << QStringLiteral("Failed to check for updates: ") + failure;
        } else {
            QVERIFY(!out.text().contains("Update check failed"));
            if (loud && !update)
                expected << QStringLiteral("Your app is up to date!");
        }
        // A quiet check must request no message at all.
        QCOMPARE(messages.size(), expected.size());
        if (!expected.isEmpty())
            QCOMPARE(messages.first().first().toString(), expected.first());
        if (update) {
            // For 99.0.0 the panel offers fixed notes, a package on itself, not mandatory, and a
            // 64-character hex checksum.
            const QVariantList args = available.first();
            QCOMPARE(args[0].toString(), announced);
            QCOMPARE(args[1].toString(), QStringLiteral("Faster guide.\nFixes for the player."));
            QCOMPARE(args[2].toString(), m_panel->baseUrl() + "/downloads/tessel-player_99.0.0_amd64.deb");
            QCOMPARE(args[3].toBool(), false);
            QCOMPARE(args[4].toString().size(), 64);
        }
    }
    // Restores the host the closed-port row replaced.
    UpdateService::setHost(m_panel->baseUrl());
}

void TestUpdateService::screenGoneBeforeTheReply()
{
    m_panel->setFault(QStringLiteral("update-slow"));
    // With both faults the reply comes late and with status 500, so it arrives after the service
    // is gone.
    m_panel->setFault(QStringLiteral("update-500"));
    StdoutCapture out;
    auto service = std::make_unique<UpdateService>();
    service->checkForUpdates(true);
    // Destroying the service before the reply: the request must still finish and log without
    // touching the destroyed object.
    service.reset();
    // The reply still arrives and is logged; the check touches nothing of the screen.
    QTRY_VERIFY_WITH_TIMEOUT(out.text().contains("Update check failed: HttpException: Status code 500"), 10000);
}

void TestUpdateService::verifiedPackageIsHandedOver_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("withLength");
    // package-slow is in every row so several progress updates are seen.
    QTest::newRow("with a length") << QStringList{"package-slow"} << true;
    // Without a total the bar stays at 0 and the status at "Downloading..." until the end.
    QTest::newRow("without a length") << QStringList{"package-slow", "package-no-length"} << false;
    // What a host sends past the announced length is not part of the package.
    QTest::newRow("more bytes than announced") << QStringList{"package-slow", "package-oversize"} << true;
}

void TestUpdateService::verifiedPackageIsHandedOver()
{
    QFETCH(QStringList, faults);
    QFETCH(bool, withLength);
    m_panel->setUpdateVersion(QStringLiteral("99.0.0"));
    // Download faults are set after the offer, so the check itself is unaffected.
    const QVariantList args = offer();
    QCOMPARE(args.size(), 5);
    for (const QString &fault : faults)
        m_panel->setFault(fault);
    const QString target = UpdateService::targetPath(args[0].toString(), args[2].toString());
    QCOMPARE(target, m_env->root() + QStringLiteral("/documents/tessel_player_update_99.0.0.deb"));
    // An earlier package of the same name is replaced.
    QDir().mkpath(m_env->root() + QStringLiteral("/documents"));
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("old");
    earlier.close();

    UpdateDownload download;
    QStringList statuses;
    QList<double> progress;
    // Records every change; using download as context ends the connection when it is destroyed.
    connect(&download, &UpdateDownload::changed, &download, [&] {
        statuses << download.status();
        progress << download.progress();
    });
    QSignalSpy installed(&download, &UpdateDownload::installed);
    download.start(args[2].toString(), target, args[4].toString());
    QVERIFY(installed.wait(60000));
    QVERIFY(!download.failed());
    QCOMPARE(statuses.last(), QStringLiteral("Download Complete. Installing..."));
    QCOMPARE(progress.last(), 1.0);
    // Statuses before the first completion message are the running ones.
    const qsizetype done = statuses.indexOf(QStringLiteral("Download Complete. Installing..."));
    const QStringList running = statuses.mid(0, done);
    QCOMPARE(running.first(), QStringLiteral("Downloading..."));
    // With a length, every running status after the first shows a percentage that never falls and
    // ends at 100.
    if (withLength) {
        static const QRegularExpression percent(QStringLiteral("^Downloading\\.\\.\\. (\\d+)%$"));
        QVERIFY(running.size() > 3);
        int last = -1;
        for (const QString &status : running.mid(1)) {
            const auto match = percent.match(status);
            QVERIFY2(match.hasMatch(), qPrintable(status));
            QVERIFY(match.captured(1).toInt() >= last);
            last = match.captured(1).toInt();
        }
        QCOMPARE(last, 100);
    } else {
        QCOMPARE(running, QStringList{QStringLiteral("Downloading...")});
        QCOMPARE(progress.first(), 0.0);
    }

    // The stand-in installer got the package's path as one argument, blanks and all.
    QTRY_COMPARE(installerArguments(), QStringList{target});
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved bytes hash to the offered checksum, so the "old" file was replaced and, in the
    // oversize row, extra bytes were not kept.
    QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()),
             args[4].toString());
    // Only the package is left, no temporary file.
    QCOMPARE(documents(), QStringList{QStringLiteral("tessel_player_update_99.0.0.deb")});
}

void TestUpdateService::refusal_data()
{
    const QString sum(64, QLatin1Char('a'));
    const QString https = QStringLiteral("The package address must use https");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("sha256");
    QTest::addColumn<QString>("refusal");
    // An empty refusal lets the download proceed. Only https is accepted, except loopback http in
    // test builds; a name merely starting with "127.0.0.1." does not count. A file address is not
    // refused here, since the client later rejects it as "Invalid address". The checksum must be
    // present and 64 characters, in either case.
    QTest::newRow("https") << "https://dl.example/p.deb" << sum << QString();
    QTest::newRow("checksum in capitals") << "https://dl.example/p.deb" << sum.toUpper() << QString();
    QTest::newRow("http elsewhere") << "http://dl.example/p.deb" << sum << https;
    QTest::newRow("http to a name that resolves anywhere") << "http://127.0.0.1.example/p.deb" << sum << https;
    QTest::newRow("ftp") << "ftp://dl.example/p.deb" << sum << https;
    QTest::newRow("local file") << "file:///tmp/p.deb" << sum << QString(); // no host: the client's "Invalid address"
    QTest::newRow("http loopback (test builds only)") << "http://127.0.0.1:8080/p.deb" << sum << QString();
    QTest::newRow("no checksum") << "https://dl.example/p.deb" << QString()
                                 << "The package cannot be verified: the vendor published no SHA-256 checksum for it";
    QTest::newRow("short checksum") << "https://dl.example/p.deb" << sum.left(63)
                                    << "The package cannot be verified: its published SHA-256 checksum is malformed";
}

void TestUpdateService::refusal()
{
    QFETCH(QString, url);
    QFETCH(QString, sha256);
    QFETCH(QString, refusal);
    QCOMPARE(UpdateDownload::refusal(url, sha256), refusal);
}

void TestUpdateService::downloadFails_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("fetched"); // false: refused before anything is asked
    QTest::newRow("status 404") << QStringList{"package-404"} << "Download failed: HttpException: Status code 404" << true;
    QTest::newRow("cut short") << QStringList{"package-cut-short"} << "Download failed: HttpException: The download was cut short"
                               << true;
    QTest::newRow("stalls") << QStringList{"package-stalled"} << "Download failed: HttpException: Timed out" << true;
    QTest::newRow("checksum mismatch")
        << QStringList{"package-bad-checksum"}
        << "Download failed: Exception: The package's SHA-256 checksum does not match the published one" << true;
    QTest::newRow("no checksum published")
        << QStringList{"update-no-sha256"}
        << "Download failed: Exception: The package cannot be verified: the vendor published no SHA-256 checksum for it"
        << false;
    QTest::newRow("plain http elsewhere") << QStringList{"update-foreign-http"}
                                          << "Download failed: Exception: The package address must use https" << false;
    QTest::newRow("no address") << QStringList{"update-no-url"} << "Download failed: HttpException: Invalid address" << false;
}

void TestUpdateService::downloadFails()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, status);
    QFETCH(bool, fetched);
    // Refusal rows fail before fetching, so their fault only shapes the offer, not the transfer.
    m_panel->setUpdateVersion(QStringLiteral("99.0.0"));
    for (const QString &fault : faults)
        m_panel->setFault(fault);
    const QVariantList args = offer();
    QCOMPARE(args.size(), 5);
    const QString target = UpdateService::targetPath(args[0].toString(), args[2].toString());
    m_panel->requests(true);
    UpdateDownload download;
    QSignalSpy installed(&download, &UpdateDownload::installed);
    download.start(args[2].toString(), target, args[4].toString());
    // Polled, since a failed download emits nothing on installed.
    QTRY_VERIFY_WITH_TIMEOUT(!download.running(), 60000);
    QCOMPARE(download.status(), status);
    QVERIFY(download.failed());
    QCOMPARE(installed.size(), 0);
    // Refused rows must not have asked for any /downloads/ path.
    if (!fetched)
        QVERIFY(!m_panel->requests().join(' ').contains(QStringLiteral("/downloads/")));
    // Nothing of a refused or partial package stays behind, and nothing was handed over.
    QCOMPARE(documents(), QStringList());
    QCOMPARE(installerArguments(), QStringList());
}

void TestUpdateService::closingCancels()
{
    // cancel() ends the transfer quietly: it logs "Download cancelled", keeps the shown status,
    // leaves failed() false, closes the panel's transfer and removes the partial file; destroying
    // the object mid-transfer must do the same.
    m_panel->setUpdateVersion(QStringLiteral("99.0.0"));
    const QVariantList args = offer();
    QCOMPARE(args.size(), 5);
    m_panel->setFault(QStringLiteral("package-slow"));
    const QString target = UpdateService::targetPath(args[0].toString(), args[2].toString());
    // A stalled transfer of an earlier test may still hold its connection.
    const int before = m_panel->transfers();
    StdoutCapture out;
    auto download = std::make_unique<UpdateDownload>();
    download->start(args[2].toString(), target, args[4].toString());
    // Waits for bytes to arrive, so cancel() meets a running transfer.
    QTRY_VERIFY(download->progress() > 0);
    const QString shown = download->status();
    download->cancel();
    QTRY_VERIFY(!download->running());
    QVERIFY(out.text().contains("Download cancelled\n"));
    // Nothing changes on screen.
    QCOMPARE(download->status(), shown);
    QVERIFY(!download->failed());
    QTRY_COMPARE(m_panel->transfers(), before);
    QCOMPARE(documents(), QStringList());

    // The dialog going away ends its download too.
    download->start(args[2].toString(), target, args[4].toString());
    QTRY_VERIFY(download->progress() > 0);
    // Exactly one more transfer than before: the restarted one.
    QCOMPARE(m_panel->transfers(), before + 1);
    download.reset();
    QTRY_COMPARE(m_panel->transfers(), before);
    QTRY_COMPARE(documents(), QStringList());
    QCOMPARE(installerArguments(), QStringList());
}

void TestUpdateService::noInstallerForThePackage()
{
    // A package kind nothing on this desktop opens.
    m_panel->setUpdateVersion(QStringLiteral("99.0.0"));
    // The panel offers an .apk, which no registered entry opens. The download runs, but handing it
    // over fails with a non-empty reason after the fixed prefix, and the script never runs.
    m_panel->setFault(QStringLiteral("update-apk"));
    const QVariantList args = offer();
    QCOMPARE(args.size(), 5);
    const QString target = UpdateService::targetPath(args[0].toString(), args[2].toString());
    QVERIFY(target.endsWith(QStringLiteral("/tessel_player_update_99.0.0.apk")));
    UpdateDownload download;
    download.start(args[2].toString(), target, args[4].toString());
    QTRY_VERIFY_WITH_TIMEOUT(!download.running(), 30000);
    QVERIFY(download.failed());
    QVERIFY2(download.status().startsWith(QStringLiteral("Failed to install: ")), qPrintable(download.status()));
    QVERIFY(download.status().size() > QStringLiteral("Failed to install: ").size());
    QCOMPARE(installerArguments(), QStringList());
}

QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_update_service.moc"
