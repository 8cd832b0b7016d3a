#include "ui/kit/brand/RingText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>
#include <numbers>

#include "ui/kit/TextImage.h"

namespace marovelle {

RingText::RingText(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void RingText::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
    update();
}

void RingText::setFontSize(double size) {
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    emit changed();
    update();
}

void RingText::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
    update();
}

RingText::Layout RingText::layout(const std::vector<QString>& characters, const std::vector<double>& widths,
                                  double fontSize, const QSizeF& size) {
    Layout out;
    out.radius = std::min(size.width(), size.height()) / 2 - 0.6 * fontSize;
    double total = 0;
    for (double w : widths)
        total += w;
    if (!(total > 0) || characters.empty())
        return out;
    double sum = 0;
    for (size_t k = 0; k < characters.size(); ++k) {
        out.glyphs.push_back({characters[k], 2 * std::numbers::pi * (sum + widths[k] / 2) / total});
        sum += widths[k];
    }
    return out;
}

void RingText::draw(QPainter& painter, const QString& text, double fontSize, const QColor& colour, const QRectF& box) {
    std::vector<QString> characters;
    std::vector<double> widths;
    const QFont font = TextImage::font(fontSize, QFont::Bold);
    const QFontMetricsF metrics(font);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        characters.push_back(text.mid(start, end - start));
        widths.push_back(metrics.horizontalAdvance(characters.back()));
        start = end;
    }
    const Layout placed = layout(characters, widths, fontSize, box.size());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(colour);
    for (const Glyph& glyph : placed.glyphs) {
        painter.save();
        painter.translate(box.center());
        painter.rotate(glyph.angle * 180 / std::numbers::pi);
        const double w = metrics.horizontalAdvance(glyph.text);
        painter.drawText(QPointF(-w / 2, -placed.radius + (metrics.ascent() - metrics.descent()) / 2), glyph.text);
        painter.restore();
    }
    painter.restore();
}

void RingText::paint(QPainter* painter) { draw(*painter, m_text, m_fontSize, m_color, boundingRect()); }

}  // namespace marovelle
