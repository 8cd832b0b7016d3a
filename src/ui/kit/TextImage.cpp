#include "ui/kit/TextImage.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "ui/kit/LayerHostView.h"

namespace marovelle {

QFont TextImage::font(double pixelSize, QFont::Weight weight) {
    QFont f;
    // Images paint at 96 dots per inch: three quarters of a point make a pixel, fractions kept.
    f.setPointSizeF(std::max(0.75, pixelSize * 0.75));
    f.setWeight(weight);
    return f;
}

void TextImage::draw(QPainter& painter, const QString& text, const QFont& font, const QColor& colour,
                     const QRectF& box, Qt::Alignment alignment, double kerning) {
    if (text.isEmpty() || box.width() <= 0)
        return;
    QFont f = font;
    if (kerning != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    const QFontMetricsF metrics(f);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, box.width());
    painter.setFont(f);
    painter.setPen(colour);
    painter.drawText(box, int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

QImage TextImage::image(const QString& text, const QFont& font, const QColor& colour, const QSizeF& size,
                        Qt::Alignment alignment, qreal scale, double kerning) {
    QImage image = LayerHostView::canvas(size, scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    draw(painter, text, font, colour, QRectF(QPointF(0, 0), size), alignment, kerning);
    return image;
}

}  // namespace marovelle
