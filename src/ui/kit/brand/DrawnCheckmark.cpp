#include "ui/kit/brand/DrawnCheckmark.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/kit/styles/KitShape.h"

namespace marovelle {

DrawnCheckmark::DrawnCheckmark(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void DrawnCheckmark::setProgress(double progress) {
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit changed();
    update();
}

void DrawnCheckmark::setGradient(const QVariantMap& gradient) {
    if (gradient == m_gradient)
        return;
    m_gradient = gradient;
    emit changed();
    update();
}

double DrawnCheckmark::ringFraction(double progress) { return std::clamp(progress * 1.4, 0.0, 1.0); }

double DrawnCheckmark::checkFraction(double progress) { return std::clamp((progress - 0.45) / 0.55, 0.0, 1.0); }

QPainterPath DrawnCheckmark::checkPath(const QRectF& r) {
    QPainterPath path;
    path.moveTo(r.left(), r.center().y() + 0.05 * r.height());
    path.lineTo(r.left() + 0.38 * r.width(), r.bottom() - 0.05 * r.height());
    path.lineTo(r.right(), r.top() + 0.15 * r.height());
    return path;
}

QPainterPath DrawnCheckmark::trimmed(const QPainterPath& path, double fraction) {
    QPainterPath out;
    if (fraction <= 0 || path.elementCount() == 0)
        return out;
    const double wanted = path.length() * std::min(fraction, 1.0);
    double walked = 0;
    QPointF previous = path.elementAt(0);
    out.moveTo(previous);
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPointF next = path.elementAt(i);
        const double segment = std::hypot(next.x() - previous.x(), next.y() - previous.y());
        if (walked + segment >= wanted) {
            const double t = segment > 0 ? (wanted - walked) / segment : 0;
            out.lineTo(previous + (next - previous) * t);
            return out;
        }
        out.lineTo(next);
        walked += segment;
        previous = next;
    }
    return out;
}

void DrawnCheckmark::paint(QPainter* painter) {
    const double s = std::min(width(), height());
    if (s <= 0 || m_progress <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
    const QBrush fill = m_gradient.isEmpty() ? QBrush(Qt::white) : KitShape::brush(m_gradient, box);
    const double ringWidth = s * 0.075;
    const double ring = ringFraction(m_progress);
    if (ring > 0) {
        QPen pen(fill, ringWidth, Qt::SolidLine, Qt::RoundCap);
        painter->setPen(pen);
        const QRectF circle = box.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2);
        // From the top, clockwise.
        painter->drawArc(circle, 90 * 16, -int(std::lround(ring * 360 * 16)));
    }
    const double check = checkFraction(m_progress);
    if (check > 0) {
        QPen pen(fill, s * 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(trimmed(checkPath(box.adjusted(s * 0.28, s * 0.28, -s * 0.28, -s * 0.28)), check));
    }
}

}  // namespace marovelle
