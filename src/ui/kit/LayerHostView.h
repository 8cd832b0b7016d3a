#pragma once

#include <QImage>
#include <QQuickItem>

class QSGImageNode;
class QSGNode;
class QSGRectangleNode;

namespace marovelle {

// The base of every scene-graph drawn view: it draws nothing of its own and asks its
// subclass to lay out again whenever its size, its window or the window's display scale
// changes. Subclasses keep their layers inside their bounds themselves: the software
// renderer loses the place of an opacity layer inside a clipped item. Subclasses place their layers in `layout` (main thread)
// and build their nodes in `updatePaintNode`.
class LayerHostView : public QQuickItem {
    Q_OBJECT
public:
    explicit LayerHostView(QQuickItem* parent = nullptr);

    // The display scale to draw at: the window's, else the primary screen's, else 2.
    qreal backingScale() const;
    // A transparent image of `size` points to paint a layer into at `scale`.
    static QImage canvas(const QSizeF& size, qreal scale);

protected:
    virtual void layout() {}

    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

    // Node helpers that every scene-graph backend draws, the software one included.
    QSGRectangleNode* rectangleNode(QSGNode* parent, const QRectF& rect, const QColor& colour);
    // An image node showing `image`, made anew when the image changes (cacheKey).
    QSGImageNode* imageNode(QSGNode* parent, const QImage& image, const QRectF& rect);
    static void setImage(QQuickWindow* window, QSGImageNode* node, const QImage& image);
};

}  // namespace marovelle
