#include "ui/kit/brand/WordmarkView.h"

#include <QPainter>

#include <algorithm>

#include "ui/kit/brand/WordmarkOutline.h"
#include "ui/kit/styles/KitShape.h"

namespace marovelle {

WordmarkView::WordmarkView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setOpacity(1);
}

void WordmarkView::setProgress(double progress) {
    if (progress == m_progress)
        return;
    m_progress = progress;
    // Below 0 nothing, above 1 fully there.
    setOpacity(std::clamp(progress, 0.0, 1.0));
    emit changed();
}

void WordmarkView::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
    update();
}

void WordmarkView::setGradient(const QVariantMap& gradient) {
    if (gradient == m_gradient)
        return;
    m_gradient = gradient;
    emit changed();
    update();
}

void WordmarkView::setLeading(bool leading) {
    if (leading == m_leading)
        return;
    m_leading = leading;
    emit changed();
    update();
}

void WordmarkView::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = boundingRect();
    const QPainterPath path = WordmarkOutline::fitted(bounds, m_leading);
    painter->fillPath(path, m_gradient.isEmpty() ? QBrush(m_color) : KitShape::brush(m_gradient, bounds));
}

}  // namespace marovelle
