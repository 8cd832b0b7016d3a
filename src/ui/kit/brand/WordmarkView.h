#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// The wordmark filled with a colour or a palette gradient, faded in by a progress value.
class WordmarkView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QVariantMap gradient READ gradient WRITE setGradient NOTIFY changed)
    Q_PROPERTY(bool leading READ leading WRITE setLeading NOTIFY changed)

public:
    explicit WordmarkView(QQuickItem* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QVariantMap gradient() const { return m_gradient; }
    void setGradient(const QVariantMap& gradient);
    bool leading() const { return m_leading; }
    void setLeading(bool leading);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    double m_progress = 1;
    QColor m_color = Qt::white;
    QVariantMap m_gradient;
    bool m_leading = false;
};

}  // namespace marovelle
