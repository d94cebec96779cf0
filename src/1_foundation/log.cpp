#include "1_foundation/log.h"

#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "tessel.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApi, "tessel.api", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStore, "tessel.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlayer, "tessel.player", QtInfoMsg)
Q_LOGGING_CATEGORY(lcExternal, "tessel.external", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAutostart, "tessel.autostart", QtInfoMsg)

void logLine(const QLoggingCategory &category, const QString &line)
{
    // Plain text on standard output, as the log lines have always been read (not Qt's message
    // handler, which adds the category name and writes to standard error).
    if (!category.isInfoEnabled())
        return;
    const QByteArray text = line.toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
