// What every fuzzer shares: a Qt application for the text lookup and the event-free
// parts of Qt, and a check that ends the run the sanitizers' way.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <functional>
#include <utility>
#include <vector>

#include "library/model/Coding.h"

namespace marovelle::fuzz {

inline void check(bool condition) {
    if (!condition)
        std::abort();
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// decode(encode(value)) == value, for records that compare; what the encoder writes
// must decode again.
template <class T>
void checkJsonRoundTrip(const T& value) {
    const QByteArray written = compactJson(encode(value));
    const auto again = decodeDocument<T>(written);
    check(again.has_value());
    check(*again == value);
}

// Seeds made by the program's own writers, so they always have the current formats.
using Seeds = std::vector<std::pair<QString, QByteArray>>;

// Into the folder MAROVELLE_FUZZ_SEEDS names (scripts/fuzz sets it), before the run.
inline void writeSeeds(const std::function<Seeds()>& make) {
    const QString folder = qEnvironmentVariable("MAROVELLE_FUZZ_SEEDS");
    if (folder.isEmpty() || !make)
        return;
    QDir().mkpath(folder);
    for (const auto& [name, bytes] : make()) {
        QFile file(folder + u'/' + name);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    }
}

}  // namespace marovelle::fuzz

#define MAROVELLE_FUZZ_APPLICATION_WITH_SEEDS(make)                \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
        static QCoreApplication app(*argc, *argv);                \
        marovelle::fuzz::writeSeeds(make);                        \
        return 0;                                                 \
    }
#define MAROVELLE_FUZZ_APPLICATION MAROVELLE_FUZZ_APPLICATION_WITH_SEEDS(nullptr)
