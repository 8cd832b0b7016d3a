#include "ui/kit/styles/KitShape.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

#include "ui/kit/Palette.h"

namespace marovelle {

namespace {

QPainterPath shapeOf(const QRectF& rect, double radius) {
    const double r = radius < 0 ? std::min(rect.width(), rect.height()) / 2 : std::min(radius, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    return path;
}

void addStops(QGradient& g, const Palette::Gradient& palette) {
    const size_t n = palette.stops.size();
    for (size_t i = 0; i < n; ++i)
        g.setColorAt(n == 1 ? 0 : double(i) / double(n - 1), palette.stops[i]);
}

}  // namespace

KitShape::KitShape(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

QBrush KitShape::brush(const QVariantMap& gradient, const QRectF& rect) {
    const Palette::Gradient g = Palette::Gradient::fromVariant(gradient);
    QLinearGradient linear(rect.x() + g.start.x() * rect.width(), rect.y() + g.start.y() * rect.height(),
                           rect.x() + g.end.x() * rect.width(), rect.y() + g.end.y() * rect.height());
    addStops(linear, g);
    return linear;
}

void KitShape::paint(QPainter* painter) {
    const QRectF bounds = boundingRect();
    if (bounds.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = shapeOf(bounds, m_radius);
    if (m_color.alpha() > 0)
        painter->fillPath(shape, m_color);
    if (!m_gradient.isEmpty()) {
        painter->save();
        painter->setOpacity(m_gradientOpacity);
        if (m_radial) {
            const Palette::Gradient g = Palette::Gradient::fromVariant(m_gradient);
            QRadialGradient radial(QPointF(bounds.x() + m_radialCenter.x() * bounds.width(),
                                           bounds.y() + m_radialCenter.y() * bounds.height()),
                                   m_radialRadius);
            addStops(radial, g);
            painter->fillPath(shape, radial);
        } else {
            painter->fillPath(shape, brush(m_gradient, bounds));
        }
        painter->restore();
    }
    if (m_strokeWidth > 0 && (m_strokeColor.alpha() > 0 || !m_strokeGradient.isEmpty())) {
        // Inside the edge.
        const double w = m_strokeWidth;
        const QRectF inner = bounds.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const double radius = m_radius < 0 ? -1 : std::max(0.0, m_radius - w / 2);
        painter->save();
        painter->setOpacity(m_strokeOpacity);
        const QBrush stroke = m_strokeGradient.isEmpty() ? QBrush(m_strokeColor) : brush(m_strokeGradient, bounds);
        painter->strokePath(shapeOf(inner, radius), QPen(stroke, w));
        painter->restore();
    }
}

}  // namespace marovelle
