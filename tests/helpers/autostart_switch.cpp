// Flips the Auto-Start switch as the settings screen does, from wherever it is copied to: the
// plug-in writes this program's own path into the entry. Usage: autostart_switch PLUGIN on|off.
// Prints "message=<text shown to the user>" and "enabled=<stored switch>".
#include "4_services/auto_start.h"
#include "4_services/autostart_bridge.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    loadAutostartPlugin(autostartRegistrar(), QString::fromLocal8Bit(argv[1]));
    const QString message = AutoStart::instance()->setEnabled(qstrcmp(argv[2], "on") == 0);
    std::printf("message=%s\nenabled=%s\n", message.toUtf8().constData(),
                AutoStart::instance()->enabled() ? "true" : "false");
    return 0;
}
