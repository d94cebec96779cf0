// The settings screen's decisions outside its controls: the layout rule, the timezone list and
// its first row, the country lookup's order of writes, and the legal and support links handed
// to the desktop's default handlers (stand-ins registered in temporary XDG directories).
#include "common/demo_panel_process.h"
#include "common/test_env.h"
#include "2_data/store/key_value_store.h"
#include "2_data/store/settings.h"
#include "4_services/settings_screen_model.h"
#include "build_config.h"

#include <QSignalSpy>
#include <QtTest>

#include <ctime>

// Each data row runs after init(), so every row starts with no panel faults, an empty settings
// container and TZ set to UTC.
class TestSettingsScreenModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void layout_data();
    void layout();
    void timezoneList();
    void firstRow_data();
    void firstRow();
    void countryDetection_data();
    void countryDetection();
    void links_data();
    void links();

private:
    QStringList handedOver() const;

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<DemoPanelProcess> m_panel;
    QString m_output;
};

void TestSettingsScreenModel::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    // Nothing of the machine's own handlers may answer.
    qputenv("XDG_DATA_DIRS", (m_env->root() + QStringLiteral("/system-share")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", (m_env->root() + QStringLiteral("/system-config")).toUtf8());
    openAllContainers();
    m_panel = std::make_unique<DemoPanelProcess>();
    QVERIFY(m_panel->isRunning());

    // A stand-in web browser; nothing handles "mailto:".
    m_output = m_env->root() + QStringLiteral("/handed-over");
    const QString script = m_env->root() + QStringLiteral("/standin-browser");
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script appends each argument on its own line, so one URL handed over shows up as exactly
    // one line.
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + m_output.toUtf8() + "'; done\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString apps = m_env->root() + QStringLiteral("/data/applications");
    QDir().mkpath(apps);
    QFile desktop(apps + QStringLiteral("/standin-browser.desktop"));
    QVERIFY(desktop.open(QIODevice::WriteOnly));
    // The %u field code passes the URL as one argument; only the https scheme is declared, so
    // mailto has no handler.
    desktop.write("[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + script.toUtf8()
                  + " %u\nMimeType=x-scheme-handler/https;\n");
    desktop.close();
    QFile mimeapps(m_env->root() + QStringLiteral("/config/mimeapps.list"));
    QDir().mkpath(m_env->root() + QStringLiteral("/config"));
    QVERIFY(mimeapps.open(QIODevice::WriteOnly));
    mimeapps.write("[Default Applications]\nx-scheme-handler/https=standin-browser.desktop\n");
    mimeapps.close();
}

void TestSettingsScreenModel::init()
{
    m_panel->clearFaults();
    // A timezone id or mode stored by an earlier row would otherwise change the selected row and
    // the detection outcome.
    QCoro::waitFor(KeyValueStore::container(QStringLiteral("settings"))->erase());
    // tzset() makes the C library reread TZ at once, so the device zone is UTC before any model is
    // built.
    qputenv("TZ", "UTC");
    tzset();
}

QStringList TestSettingsScreenModel::handedOver() const
{
    QFile file(m_output);
    // No file yet means nothing was launched; the empty list keeps QTRY_COMPARE polling.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the last newline, so one URL gives a one-element
    // list.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// sidebarWidth and sidebarSubtitles take no TV flag, so isTv only affects twoPane: 960x1200 is
// taller than wide yet gets two panes as a TV, while 800x1000 without the flag gets one.
void TestSettingsScreenModel::layout_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("isTv");
    QTest::addColumn<bool>("twoPane");
    QTest::addColumn<qreal>("sidebar");
    QTest::addColumn<bool>("subtitles");
    QTest::newRow("1280x720") << QSize(1280, 720) << true << true << qreal(280) << true;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << true << true << qreal(320) << true;
    QTest::newRow("800x1000") << QSize(800, 1000) << false << false << qreal(280) << true;
    // Wider than high: two panes, the small class's sidebar without subtitles.
    QTest::newRow("700x500") << QSize(700, 500) << false << true << qreal(238) << false;
    QTest::newRow("960x1200 TV") << QSize(960, 1200) << true << true << qreal(280) << true;
}

void TestSettingsScreenModel::layout()
{
    QFETCH(QSize, window);
    QFETCH(bool, isTv);
    QFETCH(bool, twoPane);
    QFETCH(qreal, sidebar);
    QFETCH(bool, subtitles);
    QCOMPARE(SettingsScreenModel::twoPane(window.width(), window.height(), isTv), twoPane);
    QCOMPARE(SettingsScreenModel::sidebarWidth(window.width(), window.height()), sidebar);
    QCOMPARE(SettingsScreenModel::sidebarSubtitles(window.width(), window.height()), subtitles);
}

void TestSettingsScreenModel::timezoneList()
{
    SettingsScreenModel model;
    const QStringList labels = model.timezoneLabels();
    // Index 24 is Kolkata and 35 is one past the last row, which the choices below rely on.
    QCOMPARE(labels.size(), 35);
    QCOMPARE(labels.first(), QStringLiteral("UTC (Coordinated Universal Time) - UTC+00:00"));
    QCOMPARE(labels[24], QStringLiteral("Kolkata (India) - UTC+05:30"));
    // Auckland keeps summer time: +12:00 or +13:00 depending on the date.
    QVERIFY2(labels.last().startsWith(QStringLiteral("Auckland (New Zealand) - UTC+1")), qPrintable(labels.last()));

    QSignalSpy changed(&model, &SettingsScreenModel::timeChanged);
    model.chooseTimezone(24);
    QCOMPARE(Settings::instance()->timezoneId(), QStringLiteral("asia_kolkata"));
    QVERIFY(changed.count() >= 1);
    // Rows outside the table change nothing.
    model.chooseTimezone(35);
    model.chooseTimezone(-1);
    QCOMPARE(Settings::instance()->timezoneId(), QStringLiteral("asia_kolkata"));
}

void TestSettingsScreenModel::firstRow_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("row");
    // A stored id decides the row whatever TZ says: asia_tokyo is row 31, and an id matching no
    // row falls back to row 0.
    QTest::newRow("stored id") << QByteArray("UTC") << "asia_tokyo" << 31;
    // Nothing stored: the active zone, the device's; a fixed UTC+1 zone is Casablanca's row.
    QTest::newRow("device at UTC+1") << QByteArray("XXX-1") << "" << 1;
    // No row has +05:45: the device record is no row, so "utc".
    QTest::newRow("device at UTC+05:45") << QByteArray("NPT-5:45") << "" << 0;
    QTest::newRow("stored id unknown") << QByteArray("UTC") << "mars_base" << 0;
}

void TestSettingsScreenModel::firstRow()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, stored);
    QFETCH(int, row);
    // POSIX TZ counts offsets west of UTC as positive, so XXX-1 is UTC+1 and NPT-5:45 is
    // UTC+05:45.
    qputenv("TZ", zone);
    tzset();
    Settings::instance()->setTimezoneMode(Settings::TimezoneMode::Manual);
    // An empty stored value writes nothing, leaving the container as init() erased it.
    if (!stored.isEmpty())
        Settings::instance()->setTimezoneId(stored);
    // Built after TZ and the settings are in place, so it sees this row's values.
    SettingsScreenModel model;
    QCOMPARE(model.selectedTimezone(), row);
}

void TestSettingsScreenModel::countryDetection_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("message");
    QTest::newRow("France") << QString() << "europe_paris" << "Detected timezone: Paris (France)";
    // Any failure ends on the device's zone (UTC here), in manual mode all the same.
    QTest::newRow("status 500") << "geo-500" << "utc" << "Detected timezone: UTC (Coordinated Universal Time)";
}

void TestSettingsScreenModel::countryDetection()
{
    QFETCH(QString, fault);
    QFETCH(QString, id);
    QFETCH(QString, message);
    if (!fault.isEmpty())
        m_panel->setFault(fault);
    SettingsScreenModel model;
    // The country lookup goes to the demo panel, where the geo-500 fault switch applies.
    model.setProperty("geoServiceBase", m_panel->baseUrl());
    QSignalSpy detected(&model, &SettingsScreenModel::countryDetected);
    model.detectByCountry();
    // detecting() is already true on return; the answer arrives later, in the event loop the spy's
    // wait runs.
    QVERIFY(model.detecting());
    QVERIFY(detected.wait(15000));
    QCOMPARE(detected.first().first().toString(), message);
    // The mode and id are already stored when the signal is seen, on success and failure alike.
    QCOMPARE(Settings::instance()->timezoneMode(), Settings::TimezoneMode::Manual);
    QCOMPARE(Settings::instance()->timezoneId(), id);
    // detecting() may still be true when the signal arrives, hence the polling check.
    QTRY_VERIFY(!model.detecting());
}

void TestSettingsScreenModel::links_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("handled");
    // Both web links are built from the build-time vendor site, so the expected addresses follow
    // the build's configuration.
    const QString site = QString::fromUtf8(BuildConfig::vendorSite);
    QTest::newRow("terms") << "termsUrl" << site + QStringLiteral("/terms") << true;
    QTest::newRow("privacy") << "privacyUrl" << site + QStringLiteral("/privacy") << true;
    QTest::newRow("contact") << "contactUrl" << QStringLiteral("mailto:") + QString::fromUtf8(BuildConfig::supportMail)
                             << false;
}

void TestSettingsScreenModel::links()
{
    QFETCH(QString, which);
    QFETCH(QString, address);
    QFETCH(bool, handled);
    // Removing the file keeps a previous row's lines out of handedOver().
    QFile::remove(m_output);
    SettingsScreenModel model;
    QCOMPARE(model.property(which.toLatin1().constData()).toString(), address);
    // openLink is static and reports failure as text, an empty string on success.
    const QString failure = SettingsScreenModel::openLink(address);
    if (handled) {
        QCOMPARE(failure, QString());
        // The handler gets the address as one argument.
        QTRY_COMPARE(handedOver(), QStringList{address});
    } else {
        // The failure text is a fixed prefix followed by the address as given.
        QCOMPARE(failure, QStringLiteral("Could not launch ") + address);
    }
}

QTEST_GUILESS_MAIN(TestSettingsScreenModel)
#include "tst_settings_screen_model.moc"
