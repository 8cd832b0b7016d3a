#include "ui/kit/Symbols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>
#include <functional>

#include "ui/kit/LayerHostView.h"
#include "ui/kit/styles/KitShape.h"

namespace marovelle {

namespace {

QPainterPath stroked(const QPainterPath& line, double width, Qt::PenCapStyle cap = Qt::RoundCap) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line).simplified();
}

QPainterPath circle(double cx, double cy, double r) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

QPainterPath ring(double cx, double cy, double r, double width) { return stroked(circle(cx, cy, r), width); }

QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath p;
    bool first = true;
    for (const QPointF& pt : points) {
        if (first)
            p.moveTo(pt);
        else
            p.lineTo(pt);
        first = false;
    }
    return p;
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath p = polyline(points);
    p.closeSubpath();
    return p;
}

QPainterPath roundedRect(double x, double y, double w, double h, double r) {
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
    return p;
}

QPainterPath star(double cx, double cy, double r) {
    return polygon({{cx, cy - r}, {cx + r * 0.3, cy - r * 0.3}, {cx + r, cy}, {cx + r * 0.3, cy + r * 0.3},
                    {cx, cy + r}, {cx - r * 0.3, cy + r * 0.3}, {cx - r, cy}, {cx - r * 0.3, cy - r * 0.3}});
}

using Builder = std::function<QPainterPath()>;

const QHash<QString, Builder>& builders() {
    static const QHash<QString, Builder> table{
        {QStringLiteral("music.note"),
         [] {
             QPainterPath p;
             p.addEllipse(QPointF(8.5, 18), 4.2, 3.3);
             p = p.united(roundedRect(11, 3, 2.2, 15.5, 0.8));
             return p.united(stroked(polyline({{12.1, 4}, {18, 6.2}, {18, 10}}), 2.2));
         }},
        {QStringLiteral("headphones"),
         [] {
             QPainterPath band;
             band.moveTo(4.5, 15);
             band.cubicTo(4.5, 2.5, 19.5, 2.5, 19.5, 15);
             QPainterPath p = stroked(band, 2.2);
             p = p.united(roundedRect(3, 13, 5, 8, 2));
             return p.united(roundedRect(16, 13, 5, 8, 2));
         }},
        {QStringLiteral("pause.fill"), [] { return roundedRect(6, 4, 4.2, 16, 1.2).united(roundedRect(13.8, 4, 4.2, 16, 1.2)); }},
        {QStringLiteral("play.fill"), [] { return polygon({{7, 4}, {20, 12}, {7, 20}}); }},
        {QStringLiteral("stop.fill"), [] { return roundedRect(5, 5, 14, 14, 2.5); }},
        {QStringLiteral("hourglass"),
         [] {
             QPainterPath p = stroked(polygon({{6, 3}, {18, 3}, {12, 12}, {18, 21}, {6, 21}, {12, 12}}), 2);
             return p.united(polygon({{8.5, 19.5}, {15.5, 19.5}, {12, 15}}));
         }},
        {QStringLiteral("clock"),
         [] { return ring(12, 12, 9, 2).united(stroked(polyline({{12, 6.5}, {12, 12}, {15.5, 14}}), 2)); }},
        {QStringLiteral("arrow.down"),
         [] { return stroked(polyline({{12, 3.5}, {12, 20}}), 2.6).united(stroked(polyline({{5.5, 13.5}, {12, 20}, {18.5, 13.5}}), 2.6)); }},
        {QStringLiteral("checkmark"), [] { return stroked(polyline({{4.5, 12.5}, {9.5, 18}, {19.5, 5.5}}), 2.8); }},
        {QStringLiteral("slash.circle"),
         [] { return ring(12, 12, 9, 2).united(stroked(polyline({{5.8, 18.2}, {18.2, 5.8}}), 2)); }},
        {QStringLiteral("exclamationmark.triangle.fill"),
         [] {
             QPainterPath triangle = stroked(polygon({{12, 3}, {21.5, 20}, {2.5, 20}}), 2.5).united(
                 polygon({{12, 3}, {21.5, 20}, {2.5, 20}}));
             QPainterPath mark = stroked(polyline({{12, 8.5}, {12, 13.5}}), 2.4).united(circle(12, 17, 1.3));
             return triangle.subtracted(mark);
         }},
        {QStringLiteral("doc.questionmark"),
         [] {
             QPainterPath doc = stroked(polygon({{5, 2.5}, {14, 2.5}, {19, 7.5}, {19, 21.5}, {5, 21.5}}), 1.8);
             QPainterPath question;
             question.moveTo(9.5, 10);
             question.cubicTo(9.5, 6.5, 14.5, 6.5, 14.5, 9.8);
             question.cubicTo(14.5, 12, 12, 12, 12, 14.5);
             return doc.united(stroked(question, 1.8)).united(circle(12, 17.6, 1.1));
         }},
        {QStringLiteral("wand.and.stars"),
         [] {
             QPainterPath p = stroked(polyline({{3.5, 20.5}, {14, 10}}), 2.6);
             p = p.united(star(17.5, 6.5, 4));
             p = p.united(star(8, 5, 2.4));
             return p.united(star(19, 15.5, 2.2));
         }},
        {QStringLiteral("progress.arc"),
         [] {
             QPainterPath arc;
             arc.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 90);
             arc.arcTo(QRectF(3.5, 3.5, 17, 17), 90, 270);
             return stroked(arc, 3);
         }},
        {QStringLiteral("record.circle"), [] { return ring(12, 12, 9, 2).united(circle(12, 12, 3.5)); }},
        {QStringLiteral("record.circle.fill"), [] { return circle(12, 12, 10).subtracted(circle(12, 12, 3)); }},
        {QStringLiteral("xmark.circle"),
         [] {
             return ring(12, 12, 9, 2)
                 .united(stroked(polyline({{8.5, 8.5}, {15.5, 15.5}}), 2))
                 .united(stroked(polyline({{15.5, 8.5}, {8.5, 15.5}}), 2));
         }},
        {QStringLiteral("tag"),
         [] {
             QPainterPath shape = stroked(polygon({{3, 3}, {12, 3}, {21, 12}, {12, 21}, {3, 12}}), 2);
             return shape.united(ring(7.8, 7.8, 1.6, 1.6));
         }},
    };
    return table;
}

}  // namespace

QPainterPath Symbols::path(const QString& name) {
    static QHash<QString, QPainterPath> made;
    if (const auto it = made.constFind(name); it != made.constEnd())
        return *it;
    const auto builder = builders().constFind(name);
    QPainterPath p = builder == builders().constEnd() ? QPainterPath() : (*builder)();
    made.insert(name, p);
    return p;
}

void Symbols::draw(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour) {
    draw(painter, name, box, QBrush(colour));
}

void Symbols::draw(QPainter& painter, const QString& name, const QRectF& box, const QBrush& fill) {
    const QPainterPath p = path(name);
    if (p.isEmpty())
        return;
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform place = QTransform::fromTranslate(box.center().x() - side / 2, box.center().y() - side / 2)
                                 .scale(side / 24, side / 24);
    // The fill is laid over the box, not over the symbol's own design space.
    painter.fillPath(place.map(p), fill);
    painter.restore();
}

QImage Symbols::image(const QString& name, double size, const QColor& colour, qreal scale) {
    if (!exists(name))
        return {};
    QImage image = LayerHostView::canvas(QSizeF(size, size), scale);
    QPainter painter(&image);
    draw(painter, name, QRectF(0, 0, size, size), colour);
    return image;
}

SymbolView::SymbolView(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void SymbolView::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    update();
}

void SymbolView::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void SymbolView::setGradient(const QVariantMap& gradient) {
    if (gradient == m_gradient)
        return;
    m_gradient = gradient;
    emit colorChanged();
    update();
}

void SymbolView::paint(QPainter* painter) {
    if (m_gradient.isEmpty())
        Symbols::draw(*painter, m_name, boundingRect(), m_color);
    else
        Symbols::draw(*painter, m_name, boundingRect(), KitShape::brush(m_gradient, boundingRect()));
}

}  // namespace marovelle
