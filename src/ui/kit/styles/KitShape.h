#pragma once

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// A rounded rectangle, capsule or circle filled with a colour or a palette gradient (linear
// in any direction, or radial) and stroked inside its edge: the backgrounds of the kit's
// buttons, badges and bars. Redrawn only when it changes.
class KitShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)  // -1: a capsule
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QVariantMap gradient READ gradient WRITE setGradient NOTIFY changed)
    Q_PROPERTY(double gradientOpacity READ gradientOpacity WRITE setGradientOpacity NOTIFY changed)
    // A radial gradient from its first to its last stop around a unit point.
    Q_PROPERTY(bool radial READ radial WRITE setRadial NOTIFY changed)
    Q_PROPERTY(QPointF radialCenter READ radialCenter WRITE setRadialCenter NOTIFY changed)
    Q_PROPERTY(double radialRadius READ radialRadius WRITE setRadialRadius NOTIFY changed)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY changed)
    Q_PROPERTY(QVariantMap strokeGradient READ strokeGradient WRITE setStrokeGradient NOTIFY changed)
    Q_PROPERTY(double strokeOpacity READ strokeOpacity WRITE setStrokeOpacity NOTIFY changed)
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)

public:
    explicit KitShape(QQuickItem* parent = nullptr);

    double radius() const { return m_radius; }
    void setRadius(double v) { set(m_radius, v); }
    QColor color() const { return m_color; }
    void setColor(const QColor& v) { set(m_color, v); }
    QVariantMap gradient() const { return m_gradient; }
    void setGradient(const QVariantMap& v) { set(m_gradient, v); }
    double gradientOpacity() const { return m_gradientOpacity; }
    void setGradientOpacity(double v) { set(m_gradientOpacity, v); }
    bool radial() const { return m_radial; }
    void setRadial(bool v) { set(m_radial, v); }
    QPointF radialCenter() const { return m_radialCenter; }
    void setRadialCenter(const QPointF& v) { set(m_radialCenter, v); }
    double radialRadius() const { return m_radialRadius; }
    void setRadialRadius(double v) { set(m_radialRadius, v); }
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor& v) { set(m_strokeColor, v); }
    QVariantMap strokeGradient() const { return m_strokeGradient; }
    void setStrokeGradient(const QVariantMap& v) { set(m_strokeGradient, v); }
    double strokeOpacity() const { return m_strokeOpacity; }
    void setStrokeOpacity(double v) { set(m_strokeOpacity, v); }
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double v) { set(m_strokeWidth, v); }

    void paint(QPainter* painter) override;

    // The brush of a palette gradient over `rect`.
    static QBrush brush(const QVariantMap& gradient, const QRectF& rect);

signals:
    void changed();

private:
    template <class T>
    void set(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        emit changed();
        update();
    }

    double m_radius = 0;
    QColor m_color = Qt::transparent;
    QVariantMap m_gradient;
    double m_gradientOpacity = 1;
    bool m_radial = false;
    QPointF m_radialCenter{0.5, 0.5};
    double m_radialRadius = 100;
    QColor m_strokeColor = Qt::transparent;
    QVariantMap m_strokeGradient;
    double m_strokeOpacity = 1;
    double m_strokeWidth = 0;
};

}  // namespace marovelle
