#include "ui/kit/tracktable/TrackPreviewButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

#include "ui/kit/motion/Motion.h"
#include "ui/kit/Symbols.h"

namespace marovelle {

namespace {

// Damping 16, stiffness 250, unit mass.
qreal pressCurve(qreal t) {
    static const MotionCurve spring = MotionCurve::makeSpring(2 * 3.14159265 / std::sqrt(250.0), 16 / (2 * std::sqrt(250.0)));
    return spring.valueAt(t * 0.3);
}

}  // namespace

TrackPreviewButton::TrackPreviewButton(QQuickItem* parent) : LayerHostView(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void TrackPreviewButton::setGlyph(const QString& symbol, const QColor& colour) {
    if (symbol == m_symbol && colour == m_colour)
        return;
    m_symbol = symbol;
    m_colour = colour;
    update();
}

void TrackPreviewButton::setPlate(const QColor& colour) {
    if (colour == m_plate)
        return;
    m_plate = colour;
    update();
}

void TrackPreviewButton::bounce() {
    if (Motion::reducedFor(parentItem()))
        return;
    if (!m_press) {
        m_press = new QPropertyAnimation(this, "scale", this);
        QEasingCurve curve;
        curve.setCustomType(pressCurve);
        m_press->setEasingCurve(curve);
        m_press->setDuration(300);
        m_press->setStartValue(0.86);
        m_press->setEndValue(1.0);
    }
    m_press->stop();
    m_press->start();
}

void TrackPreviewButton::mousePressEvent(QMouseEvent*) {
    if (onPress)
        onPress();
}

QSGNode* TrackPreviewButton::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    if (!win)
        return old;
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = win->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    const qreal scale = backingScale();
    const QSizeF size(width(), height());
    QImage image = canvas(size, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(QPointF(0, 0), size), 8, 8);
    p.fillPath(plate, m_plate);
    const double glyph = 12;
    Symbols::draw(p, m_symbol, QRectF((size.width() - glyph) / 2, (size.height() - glyph) / 2, glyph, glyph), m_colour);
    p.end();
    setImage(win, node, image);
    node->setRect(QRectF(QPointF(0, 0), size));
    return node;
}

}  // namespace marovelle
