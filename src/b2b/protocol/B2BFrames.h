#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <vector>

namespace marovelle {

// Length-prefixed framing of every back-to-back stream: a 4-byte big-endian payload
// length (at least 1) followed by the payload. Knows nothing about the payload.
struct B2BFrames {
    enum class Failure { oversized, malformed };

    static constexpr qsizetype maxPayload = 1048576;
    // One receive of the session link is at most this long; the buffer may hold one
    // incomplete frame of the largest accepted length plus one such receive.
    static constexpr qint64 receiveSlack = 65536;

    QByteArray buffer;
    qint64 limit = 0;  // largest payload `append` accepts; changes apply from the next header

    B2BFrames() = default;
    explicit B2BFrames(qint64 limit) : limit(limit) {}

    static std::expected<QByteArray, Failure> frame(const QByteArray& payload);

    // The payloads of every frame completed by `received`, in order. A header that
    // declares 0 bytes or more than `limit` fails at once and stays at the front of the
    // buffer, so the framer keeps failing: the owner ends the connection.
    std::expected<std::vector<QByteArray>, Failure> append(const QByteArray& received);

    static QString description(Failure failure);
};

}  // namespace marovelle
