#pragma once
#include <QString>

// One plain line on standard output. Callers must never pass an address or a password:
// stream and API addresses carry the account's password.
void logLine(const QString &line);
