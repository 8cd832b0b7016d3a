#pragma once

#include <QByteArray>
#include <QFile>

// Peak resident memory of this process in MiB (VmHWM), -1 when it cannot be read. It only
// grows, so a figure for one step wants a fresh process.
inline double peakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}
