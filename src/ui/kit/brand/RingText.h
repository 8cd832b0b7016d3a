#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QPainter;

namespace marovelle {

// A text set around a circle, starting at the top and running clockwise, each character
// taking an arc in proportion to its width with its top facing outwards.
class RingText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)

public:
    struct Glyph {
        QString text;
        double angle = 0;  // radians, clockwise from the top
    };
    struct Layout {
        double radius = 0;
        std::vector<Glyph> glyphs;  // empty: nothing to draw
    };

    explicit RingText(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

    // Where each character goes in a box of `size`; `widths` are the characters' widths.
    static Layout layout(const std::vector<QString>& characters, const std::vector<double>& widths, double fontSize,
                         const QSizeF& size);
    static void draw(QPainter& painter, const QString& text, double fontSize, const QColor& colour, const QRectF& box);

signals:
    void changed();

private:
    QString m_text;
    double m_fontSize = 10;
    QColor m_color = Qt::white;
};

}  // namespace marovelle
