#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace marovelle {

// The interface's symbols by name ("headphones", "pause.fill", "clock" …), drawn from
// paths so that they look the same on every desktop. Unknown names draw nothing.
struct Symbols {
    // The filled outline in a box of 24 × 24; empty for an unknown name.
    static QPainterPath path(const QString& name);
    static bool exists(const QString& name) { return !path(name).isEmpty(); }
    // Fills the symbol into `box` (kept square and centred).
    static void draw(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour);
    static void draw(QPainter& painter, const QString& name, const QRectF& box, const QBrush& fill);
    // The symbol `size` points high at `scale`; a null image for an unknown name.
    static QImage image(const QString& name, double size, const QColor& colour, qreal scale);
};

// A symbol as a QML item.
class SymbolView : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Symbol)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // A palette gradient to fill with instead of the colour.
    Q_PROPERTY(QVariantMap gradient READ gradient WRITE setGradient NOTIFY colorChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY nameChanged)

public:
    explicit SymbolView(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QVariantMap gradient() const { return m_gradient; }
    void setGradient(const QVariantMap& gradient);
    bool exists() const { return Symbols::exists(m_name); }

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();

private:
    QString m_name;
    QColor m_color = Qt::white;
    QVariantMap m_gradient;
};

}  // namespace marovelle
