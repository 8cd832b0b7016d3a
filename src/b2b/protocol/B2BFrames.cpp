#include "b2b/protocol/B2BFrames.h"

#include "text/TextLookup.h"

namespace marovelle {

std::expected<QByteArray, B2BFrames::Failure> B2BFrames::frame(const QByteArray& payload) {
    if (payload.isEmpty() || payload.size() > maxPayload)
        return std::unexpected(Failure::oversized);
    const quint32 length = quint32(payload.size());
    QByteArray out;
    out.reserve(payload.size() + 4);
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    out.append(payload);
    return out;
}

std::expected<std::vector<QByteArray>, B2BFrames::Failure> B2BFrames::append(const QByteArray& received) {
    // Compared in unsigned 64-bit so that no owner's limit can overflow the bound.
    const qint64 bound = limit < 0 ? 4 + receiveSlack : limit + 4 + receiveSlack;
    if (quint64(buffer.size()) + quint64(received.size()) > quint64(bound))
        return std::unexpected(Failure::oversized);
    buffer.append(received);

    std::vector<QByteArray> payloads;
    qsizetype consumed = 0;
    const auto* bytes = reinterpret_cast<const uchar*>(buffer.constData());
    while (buffer.size() - consumed >= 4) {
        const uchar* h = bytes + consumed;
        const quint32 length = quint32(h[0]) << 24 | quint32(h[1]) << 16 | quint32(h[2]) << 8 | quint32(h[3]);
        if (length == 0 || qint64(length) > limit) {
            buffer.remove(0, consumed);
            return std::unexpected(Failure::oversized);
        }
        if (buffer.size() - consumed < qsizetype(length) + 4)
            break;
        // A copy of its own: later appends must not change a payload already handed out.
        payloads.emplace_back(buffer.constData() + consumed + 4, qsizetype(length));
        consumed += qsizetype(length) + 4;
    }
    buffer.remove(0, consumed);
    return payloads;
}

QString B2BFrames::description(Failure failure) {
    switch (failure) {
    case Failure::oversized: return localizedText(QStringLiteral("Die Nachricht ist zu groß oder fehlerhaft."));
    case Failure::malformed: return localizedText(QStringLiteral("Die Daten sind fehlerhaft."));
    }
    return {};
}

}  // namespace marovelle
