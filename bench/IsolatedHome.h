#pragma once

// The benchmarks' settings, data and caches stay in a folder of their own, never the user's.

#include <QTemporaryDir>

namespace marovelle::bench {

inline void isolateHome(const QTemporaryDir& home) {
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("MAROVELLE_DATA_DIR", (home.path() + QStringLiteral("/data/Marovelle")).toUtf8());
}

}  // namespace marovelle::bench
