#include "4_services/auto_start.h"

#include "1_foundation/log.h"
#include "2_data/store/preferences.h"
#include "4_services/autostart_bridge.h"

#include "autolaunch/autolaunch_plugin.h"
#include "embedder/tessel_embedder.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The plug-in's answer to "registerBootCallback": true only for a success reply of true.
bool registerBootCallback()
{
    GError *error = nullptr;
    TesselMethodResponse *response = tessel_method_channel_invoke_sync(
        tessel_plugin_registrar_get_messenger(autostartRegistrar()), AUTOLAUNCH_PLUGIN_CHANNEL,
        "registerBootCallback", nullptr, &error);
    if (!response) {
        logLine(lcAutostart(), QStringLiteral("Autostart entry not written: ") + QString::fromUtf8(error->message));
        g_error_free(error);
        return false;
    }
    bool written = false;
    if (tessel_method_response_get_kind(response) == TESSEL_METHOD_RESPONSE_SUCCESS) {
        const TesselValue *result = tessel_method_response_get_result(response);
        written = tessel_value_get_kind(result) == TESSEL_VALUE_KIND_BOOL && tessel_value_get_bool(result);
    }
    tessel_method_response_unref(response);
    if (!written)
        logLine(lcAutostart(), QStringLiteral("Autostart entry not written: the plug-in answered false"));
    return written;
}

// True when no entry is left behind.
bool removeEntry()
{
    const QString path = AutoStart::entryPath();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

} // namespace

AutoStart *AutoStart::instance()
{
    static AutoStart *autoStart = new AutoStart;
    return autoStart;
}

AutoStart *AutoStart::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

bool AutoStart::enabled() const
{
    return Preferences::autoStartEnabled();
}

bool AutoStart::available() const
{
    return Preferences::readable();
}

QString AutoStart::entryPath()
{
    // The same directory and name as the plug-in takes (GLib's config directory, the running
    // program's own path), so off removes exactly what on wrote.
    gchar *executable = g_file_read_link("/proc/self/exe", nullptr);
    const QString name = executable ? QFileInfo(QFile::decodeName(executable)).fileName() : QString();
    g_free(executable);
    return QFile::decodeName(g_get_user_config_dir()) + QStringLiteral("/autostart/") + name
        + QStringLiteral(".desktop");
}

QString AutoStart::setEnabled(bool on)
{
    if (!Preferences::readable())
        return unavailableText;
    QString failure;
    if (on) {
        if (!registerBootCallback()) {
            failure = notRegisteredText;
        } else if (!Preferences::setAutoStartEnabled(true)) {
            // Without the stored switch the entry would start the player behind the user's back.
            removeEntry();
            failure = notSavedText;
        }
    } else {
        if (!removeEntry()) {
            logLine(lcAutostart(), QStringLiteral("Autostart entry not removed"));
            failure = notRemovedText;
        } else if (!Preferences::setAutoStartEnabled(false)) {
            failure = notSavedText;
        }
    }
    Q_EMIT changed();
    return failure;
}
