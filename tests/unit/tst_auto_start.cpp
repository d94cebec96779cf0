// The Auto-Start switch against the real plug-in, run as its own process from a path with
// blanks (the plug-in writes the running program's path into the entry): on writes an entry
// that starts exactly that program with "--autostart", off removes it, and a plug-in that
// answers false or an unreadable preferences file leave the switch off with a message.
#include "common/test_env.h"
#include "2_data/store/preferences.h"
#include "4_services/auto_start.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <glib.h>

class TestAutoStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void onWritesQuotedEntryAndOffRemovesIt();
    void refusals_data();
    void refusals();

private:
    // Runs the copied switch with "on" or "off"; returns {message, enabled}.
    QPair<QString, QString> flip(const QString &onOff, const QString &plugin = QStringLiteral(AUTOLAUNCH_PLUGIN_PATH));
    QString entryPath() const { return m_env->root() + QStringLiteral("/config/autostart/tessel switch.desktop"); }
    QString preferencesPath() const { return m_env->root() + QStringLiteral("/config/tessel-player/preferences.conf"); }

    std::unique_ptr<TestEnvironment> m_env;
    QString m_program;
};

void TestAutoStart::initTestCase()
{
    m_env = std::make_unique<TestEnvironment>();
    const QString dir = m_env->root() + QStringLiteral("/Tessel Player apps");
    QVERIFY(QDir().mkpath(dir));
    m_program = dir + QStringLiteral("/tessel switch");
    QVERIFY(QFile::copy(QStringLiteral(AUTOSTART_SWITCH_PATH), m_program));
    QVERIFY(QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestAutoStart::init()
{
    QDir(m_env->root() + QStringLiteral("/config")).removeRecursively();
}

QPair<QString, QString> TestAutoStart::flip(const QString &onOff, const QString &plugin)
{
    QProcess process;
    process.start(m_program, {plugin, onOff});
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {QStringLiteral("<timed out>"), QString()};
    }
    QString message, enabled;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("message=")))
            message = line.mid(8);
        else if (line.startsWith(QStringLiteral("enabled=")))
            enabled = line.mid(8);
    }
    return {message, enabled};
}

void TestAutoStart::onWritesQuotedEntryAndOffRemovesIt()
{
    QCOMPARE(flip(QStringLiteral("on")), qMakePair(QString(), QStringLiteral("true")));

    // The desktop reads Exec as a key-file string, then splits it into words as a shell would.
    GKeyFile *entry = g_key_file_new();
    QVERIFY(g_key_file_load_from_file(entry, QFile::encodeName(entryPath()).constData(), G_KEY_FILE_NONE, nullptr));
    gchar *exec = g_key_file_get_string(entry, "Desktop Entry", "Exec", nullptr);
    g_key_file_free(entry);
    QVERIFY(exec);
    gchar **argv = nullptr;
    const bool parsed = g_shell_parse_argv(exec, nullptr, &argv, nullptr);
    g_free(exec);
    QVERIFY(parsed);
    QStringList words;
    for (gchar **word = argv; *word; ++word)
        words.append(QString::fromUtf8(*word));
    g_strfreev(argv);
    QCOMPARE(words, (QStringList{m_program, QStringLiteral("--autostart")}));
    QCOMPARE(QSettings(preferencesPath(), QSettings::IniFormat).value("auto_start_enabled").toString(),
             QStringLiteral("true"));

    QCOMPARE(flip(QStringLiteral("off")), qMakePair(QString(), QStringLiteral("false")));
    QVERIFY(!QFileInfo::exists(entryPath()));
    QCOMPARE(QSettings(preferencesPath(), QSettings::IniFormat).value("auto_start_enabled").toString(),
             QStringLiteral("false"));
    // Off with no entry left is still off.
    QCOMPARE(flip(QStringLiteral("off")), qMakePair(QString(), QStringLiteral("false")));
}

void TestAutoStart::refusals_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("message");

    // The plug-in cannot create the autostart directory and answers false.
    QTest::newRow("plug-in answers false") << "file at autostart" << AutoStart::notRegisteredText;
    QTest::newRow("no plug-in") << "no plug-in" << AutoStart::notRegisteredText;
    // A directory where the file should be: it cannot be read, and nothing may replace it.
    QTest::newRow("unreadable preferences") << "directory at preferences" << AutoStart::unavailableText;
}

void TestAutoStart::refusals()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, message);
    const QString config = m_env->root() + QStringLiteral("/config");
    QString plugin = QStringLiteral(AUTOLAUNCH_PLUGIN_PATH);
    if (obstacle == u"file at autostart") {
        QVERIFY(QDir().mkpath(config));
        QFile blocker(config + QStringLiteral("/autostart"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
    } else if (obstacle == u"no plug-in") {
        plugin = m_env->root() + QStringLiteral("/libautolaunch_plugin.so");
    } else {
        QVERIFY(QDir().mkpath(preferencesPath()));
    }

    QCOMPARE(flip(QStringLiteral("on"), plugin), qMakePair(message, QStringLiteral("false")));
    QVERIFY(!QFileInfo(entryPath()).isFile());
    if (obstacle == u"directory at preferences") {
        QVERIFY(QFileInfo(preferencesPath()).isDir());
        QVERIFY(QDir(preferencesPath()).isEmpty());
    } else {
        QCOMPARE(QSettings(preferencesPath(), QSettings::IniFormat).value("auto_start_enabled").toString(), QString());
    }
}

QTEST_GUILESS_MAIN(TestAutoStart)
#include "tst_auto_start.moc"
