#include "2_data/store/preferences.h"

#include "1_foundation/log.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

const QString autoStartKey = QStringLiteral("auto_start_enabled");

} // namespace

QString Preferences::filePath()
{
    // A fixed folder name: the executable's name differs between the player and its tests.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/tessel-player/preferences.conf");
}

bool Preferences::readable()
{
    const QSettings settings(filePath(), QSettings::IniFormat);
    return settings.status() == QSettings::NoError;
}

bool Preferences::autoStartEnabled()
{
    const QSettings settings(filePath(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return false;
    // QVariant would read any text but "false" and "0" as true.
    return settings.value(autoStartKey).toString() == u"true";
}

bool Preferences::setAutoStartEnabled(bool enabled)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        logLine(lcStore(), QStringLiteral("Preferences file unreadable; not written"));
        return false;
    }
    settings.setValue(autoStartKey, enabled);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
