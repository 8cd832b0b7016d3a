#pragma once

#include <QJsonValue>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>

#include "b2b/protocol/B2BExactNumbers.h"

namespace marovelle {

// The shared mouse pointer of a live session, sent both ways.
struct B2BPointerMessage {
    struct Point {
        QString region;  // "deckA", "deckB", "mixer", "waveA", "waveB"
        double x = 0;    // fraction of the region's width
        double y = 0;    // fraction of the region's height
        bool click = false;
        QString layout;  // "basic" or "pro"

        static const QSet<QString>& regions();
        static const QSet<QString>& layouts();

        bool isValid() const;
        // Where the point lies in the local view, or nothing: needs a valid point of the
        // local layout and a local frame for its region larger than 1 × 1; nothing inside
        // the local frame named "private".
        std::optional<QPointF> location(const std::map<QString, QRectF>& frames, const QString& localLayout) const;

        static Point fromJson(const QJsonValue& v);
        QJsonValue toJson() const;
        bool operator==(const Point&) const = default;
    };

    QUuid epoch;
    quint64 sequence = 0;
    std::optional<Point> point;  // absent: the sender's pointer is hidden

    // Decoding does not check the point; the receiver does. `at`: where the message
    // stands in its document, for its unsigned numbers.
    static B2BPointerMessage fromJson(const QJsonValue& v, const B2BExactNumbers& at = {});
    QJsonValue toJson(const B2BExactNumbers& at = {}) const;
    bool operator==(const B2BPointerMessage&) const = default;
};

}  // namespace marovelle
