#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>
#include <memory>

namespace marovelle {

// Incremental SHA-256 (FIPS 180-4). Feed the data in any number of pieces, then finish once;
// the digest is the same as for the whole data fed at once.
class Sha256 {
public:
    enum class Error {
        // The crypto library refused the operation (no digest implementation, out of memory).
        failed,
        // finalize() was already called.
        finished,
    };

    static QString description(Error error);  // in the interface language

    static constexpr qsizetype digestSize = 32;

    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(QByteArrayView data);

    // The 32-byte digest. A failure anywhere along the way, or a second call, yields an error.
    std::expected<QByteArray, Error> finalize();
    // The digest as 64 lower-case hexadecimal digits.
    std::expected<QString, Error> finalizeHex();

    static std::expected<QByteArray, Error> hash(QByteArrayView data);
    static QString hex(QByteArrayView digest);

private:
    struct Context;
    std::unique_ptr<Context> context_;
    bool failed_ = false;
};

}  // namespace marovelle
