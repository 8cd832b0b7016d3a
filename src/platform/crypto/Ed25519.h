#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>

namespace marovelle {

// Ed25519 signatures (RFC 8032) with raw 32-byte keys and 64-byte signatures.
class Ed25519 {
public:
    enum class Error {
        // The crypto library refused the operation (no implementation, out of memory).
        failed,
        // A key of the wrong length or one the library cannot use.
        invalidKey,
    };

    struct KeyPair {
        QByteArray publicKey;   // 32 bytes
        QByteArray privateKey;  // 32 bytes (the seed)

        bool operator==(const KeyPair&) const = default;
    };

    static constexpr qsizetype keySize = 32;
    static constexpr qsizetype signatureSize = 64;

    static QString description(Error error);  // in the interface language

    // A fresh key pair from the system's random source; for tests and for packaging add-ins.
    static std::expected<KeyPair, Error> generateKeyPair();
    // The public key that belongs to a private key.
    static std::expected<QByteArray, Error> publicKeyFor(QByteArrayView privateKey);
    static std::expected<QByteArray, Error> sign(QByteArrayView privateKey, QByteArrayView message);
    // False for any key or signature that is malformed, as well as for a wrong signature.
    static bool verify(QByteArrayView publicKey, QByteArrayView message, QByteArrayView signature);
};

}  // namespace marovelle
