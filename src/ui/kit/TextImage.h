#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;

namespace marovelle {

// Texts of scene-graph drawn views: one line, cut at the end with "…" when too wide.
struct TextImage {
    // The desktop's sans serif, whose digits are all equally wide.
    static QFont font(double pixelSize, QFont::Weight weight);
    // Draws `text` into `box`, vertically centred; `alignment` is Qt::AlignLeft, AlignRight
    // or AlignHCenter. `kerning` adds letter spacing in points.
    static void draw(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
                     const QRectF& box, Qt::Alignment alignment, double kerning = 0);
    // The same into an image of `size` at `scale`.
    static QImage image(const QString& text, const QFont& font, const QColor& colour, const QSizeF& size,
                        Qt::Alignment alignment, qreal scale, double kerning = 0);
};

}  // namespace marovelle
