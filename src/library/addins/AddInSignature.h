#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <optional>

#include "library/addins/AddInFailure.h"

namespace marovelle {

// The publisher's detached signature of an add-in bundle: an Ed25519 signature over the
// bundle's fingerprint text, kept beside the bundle as "<bundle>.sig" (a JSON object with
// the hexadecimal "publicKey" and "signature"). A bundle without one is a local add-in.
struct AddInSignature {
    QByteArray publicKey;  // 32 bytes
    QByteArray signature;  // 64 bytes

    static constexpr qint64 maxFileBytes = 4096;

    static QString pathFor(const QString& bundlePath);

    // Absent when the bundle has no signature file; fails with the file system's error
    // when it cannot be read, and with the invalid-signature text when it is malformed.
    static std::expected<std::optional<AddInSignature>, AddInFailure> read(const QString& bundlePath);

    // Fingerprints the bundle and writes its signature file (packaging and tests).
    static std::expected<void, AddInFailure> signBundle(const QString& bundlePath, const QByteArray& privateKey);

    static AddInSignature fromJson(const QJsonValue& v);
    QJsonValue toJson() const;

    bool verifies(const QString& fingerprint) const;
    // The publisher key as the registry keeps it: 64 lower-case hexadecimal digits.
    QString publisherKey() const;

    bool operator==(const AddInSignature&) const = default;
};

}  // namespace marovelle
