#pragma once

#include <QPainterPath>
#include <QRectF>

namespace marovelle {

// The product name's letters as one outline: each letter and each inner counter a closed
// run of straight segments, in a design space with y growing downwards, filled with the
// even-odd rule. Built once per process.
struct WordmarkOutline {
    static const QPainterPath& outline();
    static QRectF bounds() { return outline().boundingRect(); }
    // Width over height; 4 when the outline has no height.
    static double aspectRatio();
    // The outline fitted into `rect` at one scale: centred, or at its left edge with
    // `leading`; always centred vertically. Empty when the outline has no area.
    static QPainterPath fitted(const QRectF& rect, bool leading);
};

}  // namespace marovelle
