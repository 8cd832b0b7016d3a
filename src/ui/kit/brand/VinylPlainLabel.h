#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace marovelle {

// The plain paper label of a record: a gradient face, a ring, a text around the rim and the
// wordmark.
class VinylPlainLabel : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double discSize READ discSize WRITE setDiscSize NOTIFY changed)

public:
    explicit VinylPlainLabel(QQuickItem* parent = nullptr);

    double discSize() const { return m_discSize; }
    void setDiscSize(double size);

    void paint(QPainter* painter) override;
    // The label filling `box` (a square) of a disc of `discSize`.
    static void draw(QPainter& painter, const QRectF& box, double discSize);

signals:
    void changed();

private:
    double m_discSize = 200;
};

}  // namespace marovelle
