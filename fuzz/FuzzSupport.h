// What every fuzzer shares: a Qt application for the text lookup and the event-free
// parts of Qt, and a check that ends the run the sanitizers' way.
#pragma once

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <expected>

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

}  // namespace marovelle::fuzz

#define MAROVELLE_FUZZ_APPLICATION                              \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { \
        static QCoreApplication app(*argc, *argv);             \
        return 0;                                              \
    }
