#include "ui/kit/brand/VinylPlainLabel.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

#include "ui/kit/brand/RingText.h"
#include "ui/kit/brand/WordmarkOutline.h"

namespace marovelle {

VinylPlainLabel::VinylPlainLabel(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void VinylPlainLabel::setDiscSize(double size) {
    if (size == m_discSize)
        return;
    m_discSize = size;
    emit changed();
    update();
}

void VinylPlainLabel::paint(QPainter* painter) { draw(*painter, boundingRect(), m_discSize); }

void VinylPlainLabel::draw(QPainter& p, const QRectF& box, double discSize) {
    const double side = std::min(box.width(), box.height());
    if (side <= 0)
        return;
    const QRectF label(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient face(label.center() - QPointF(side * 0.15, side * 0.15), side * 0.7);
    face.setColorAt(0, QColor::fromRgbF(0.96f, 0.93f, 0.86f));
    face.setColorAt(1, QColor::fromRgbF(0.82f, 0.77f, 0.68f));
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawEllipse(label);
    const QColor ink = QColor::fromRgbF(0.16f, 0.14f, 0.13f, 0.85f);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(0.16f, 0.14f, 0.13f, 0.35f), std::max(0.5, side * 0.012)));
    p.drawEllipse(label.adjusted(side * 0.08, side * 0.08, -side * 0.08, -side * 0.08));
    // Small discs leave the rim text out: it would not read.
    if (discSize >= 120)
        RingText::draw(p, QStringLiteral("MAROVELLE · STEREO · 33 RPM · "), std::max(4.0, side * 0.055), ink, label);
    const double w = side * 0.46;
    const QPainterPath mark = WordmarkOutline::fitted(QRectF(label.center().x() - w / 2, label.center().y() + side * 0.08,
                                                             w, w / WordmarkOutline::aspectRatio()),
                                                      false);
    p.fillPath(mark, ink);
    p.restore();
}

}  // namespace marovelle
