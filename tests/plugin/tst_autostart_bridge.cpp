// The start-up bridge: it registers the real plug-in, and a library it cannot load costs
// one log line and nothing else.

#include "4_services/autostart_bridge.h"

#include "autolaunch/autolaunch_plugin.h"
#include "embedder/tessel_embedder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Runs fn with standard output going to a file and returns what it wrote.
template<typename Fn>
QByteArray captureStdout(Fn fn)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "capture failed";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(capture.handle(), STDOUT_FILENO);
    fn();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    capture.seek(0);
    return capture.readAll();
}

QString manufacturer(TesselPluginRegistrar *registrar)
{
    GError *error = nullptr;
    TesselMethodResponse *response = tessel_method_channel_invoke_sync(
        tessel_plugin_registrar_get_messenger(registrar), AUTOLAUNCH_PLUGIN_CHANNEL,
        "getDeviceManufacturer", nullptr, &error);
    if (response == nullptr) {
        const QString message = QString::fromUtf8(error->message);
        g_error_free(error);
        return QStringLiteral("error: ") + message;
    }
    QString result;
    if (tessel_method_response_get_kind(response) == TESSEL_METHOD_RESPONSE_SUCCESS)
        result = QString::fromUtf8(tessel_value_get_string(tessel_method_response_get_result(response)));
    tessel_method_response_unref(response);
    return result;
}

} // namespace

class TestAutostartBridge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("HOME", m_home.path().toUtf8());
    }

    void registersThePlugin()
    {
        TesselPluginRegistrar *registrar = tessel_plugin_registrar_new();
        bool loaded = false;
        const QByteArray out = captureStdout([&] {
            loaded = loadAutostartPlugin(registrar, QStringLiteral(AUTOLAUNCH_PLUGIN_PATH));
        });
        QVERIFY(loaded);
        QCOMPARE(out, QByteArray());
        QCOMPARE(manufacturer(registrar), QStringLiteral("Linux"));
        g_object_unref(registrar);
    }

    void missingLibraryLogsOneLine()
    {
        TesselPluginRegistrar *registrar = tessel_plugin_registrar_new();
        const QString path = m_home.filePath(QStringLiteral("libautolaunch_plugin.so"));
        bool loaded = true;
        const QByteArray out = captureStdout([&] { loaded = loadAutostartPlugin(registrar, path); });
        QVERIFY(!loaded);
        QVERIFY2(out.startsWith("Autostart plug-in not loaded: " + path.toUtf8() + ": "), out);
        QVERIFY(out.endsWith('\n'));
        QCOMPARE(out.count('\n'), 1);
        QVERIFY(manufacturer(registrar).startsWith(QStringLiteral("error: No handler")));
        g_object_unref(registrar);
    }

    // The start-up form looks beside the executable, where the build puts the plug-in too.
    void startUpFormFindsThePluginBesideTheExecutable()
    {
        QCOMPARE(QCoreApplication::applicationDirPath() + QStringLiteral("/libautolaunch_plugin.so"),
                 QStringLiteral(AUTOLAUNCH_PLUGIN_PATH));
        const QByteArray out = captureStdout([] { loadAutostartPlugin(); });
        QCOMPARE(out, QByteArray());
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestAutostartBridge)
#include "tst_autostart_bridge.moc"
