#pragma once

#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// A check inside a ring that draws itself as `progress` rises from 0 to 1: the ring first
// (closed at 1/1.4), then, from 0.45, the check.
class DrawnCheckmark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QVariantMap gradient READ gradient WRITE setGradient NOTIFY changed)

public:
    explicit DrawnCheckmark(QQuickItem* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    QVariantMap gradient() const { return m_gradient; }
    void setGradient(const QVariantMap& gradient);

    void paint(QPainter* painter) override;

    // How much of the ring and of the check shows at `progress`, 0…1 each.
    static double ringFraction(double progress);
    static double checkFraction(double progress);
    // The open check stroke for a rectangle.
    static QPainterPath checkPath(const QRectF& rect);
    // The first `fraction` of an open path of straight segments.
    static QPainterPath trimmed(const QPainterPath& path, double fraction);

signals:
    void changed();

private:
    double m_progress = 0;
    QVariantMap m_gradient;
};

}  // namespace marovelle
