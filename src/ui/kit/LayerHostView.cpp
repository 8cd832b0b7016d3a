#include "ui/kit/LayerHostView.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace marovelle {

LayerHostView::LayerHostView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

qreal LayerHostView::backingScale() const {
    if (QQuickWindow* w = window())
        return w->effectiveDevicePixelRatio();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->devicePixelRatio();
    return 2;
}

QImage LayerHostView::canvas(const QSizeF& size, qreal scale) {
    QImage image(QSize(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale)))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

void LayerHostView::updatePolish() { layout(); }

void LayerHostView::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        polish();
        update();
    }
}

void LayerHostView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        polish();
        update();
    }
}

QSGRectangleNode* LayerHostView::rectangleNode(QSGNode* parent, const QRectF& rect, const QColor& colour) {
    QSGRectangleNode* node = window()->createRectangleNode();
    node->setRect(rect);
    node->setColor(colour);
    parent->appendChildNode(node);
    return node;
}

QSGImageNode* LayerHostView::imageNode(QSGNode* parent, const QImage& image, const QRectF& rect) {
    QSGImageNode* node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    setImage(window(), node, image);
    node->setRect(rect);
    parent->appendChildNode(node);
    return node;
}

void LayerHostView::setImage(QQuickWindow* window, QSGImageNode* node, const QImage& image) {
    QImage shown = image;
    if (shown.isNull()) {
        shown = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::transparent);
    }
    QSGTexture* texture = window->createTextureFromImage(shown);
    node->setTexture(texture);
    node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
}

}  // namespace marovelle
