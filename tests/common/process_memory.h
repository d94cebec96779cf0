#pragma once
#include <QFile>

// Resident memory of this process in KiB (-1 when /proc cannot tell).
inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The same in MiB, for printed figures (-1 when /proc cannot tell).
inline double residentMiB()
{
    const qint64 kib = residentKiB();
    return kib < 0 ? -1 : double(kib) / 1024.0;
}
