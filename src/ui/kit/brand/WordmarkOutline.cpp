#include "ui/kit/brand/WordmarkOutline.h"

#include <QPolygonF>

#include <algorithm>

namespace marovelle {

namespace {

constexpr double stroke = 16;
constexpr double top = 30;      // lower-case height from here to the baseline
constexpr double baseline = 100;

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(points)));
    p.closeSubpath();
    return p;
}

QPainterPath box(double x, double y, double w, double h) {
    QPainterPath p;
    p.addRect(QRectF(x, y, w, h));
    return p;
}

QPainterPath octagon(double x, double y, double w, double h, double c) {
    return polygon({{x + c, y}, {x + w - c, y}, {x + w, y + c}, {x + w, y + h - c}, {x + w - c, y + h}, {x + c, y + h},
                    {x, y + h - c}, {x, y + c}});
}

QPainterPath ring(double x, double y, double w, double h) {
    return octagon(x, y, w, h, 16).subtracted(octagon(x + stroke, y + stroke, w - 2 * stroke, h - 2 * stroke, 8));
}

QPainterPath letterM() {
    return polygon({{0, baseline}, {0, 0}, {19, 0}, {55, 54}, {91, 0}, {110, 0}, {110, baseline}, {94, baseline},
                    {94, 30}, {60, 80}, {50, 80}, {16, 30}, {16, baseline}});
}

QPainterPath letterA() {
    return ring(0, top, 58, baseline - top).united(box(42, top, 16, baseline - top));
}

QPainterPath letterR() {
    return box(0, top, 16, baseline - top).united(polygon({{16, 46}, {32, top}, {52, top}, {52, 46}, {36, 46}, {16, 64}}));
}

QPainterPath letterO() { return ring(0, top, 60, baseline - top); }

QPainterPath letterV() {
    return polygon({{0, top}, {17, top}, {31, 80}, {45, top}, {62, top}, {40, baseline}, {22, baseline}});
}

QPainterPath letterE() {
    const QPainterPath open = ring(0, top, 58, baseline - top).subtracted(box(38, 67, 22, 14));
    return open.united(box(8, 57, 50, 12));
}

QPainterPath letterL() { return box(0, 0, 16, baseline); }

// A path of straight closed runs only.
QPainterPath straightened(const QPainterPath& path) {
    QPainterPath out;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        out.addPolygon(polygon);
        out.closeSubpath();
    }
    out.setFillRule(Qt::OddEvenFill);
    return out;
}

}  // namespace

const QPainterPath& WordmarkOutline::outline() {
    static const QPainterPath path = [] {
        const QPainterPath letters[] = {letterM(), letterA(), letterR(), letterO(), letterV(),
                                        letterE(), letterL(), letterL(), letterE()};
        QPainterPath all;
        double x = 0;
        for (const QPainterPath& letter : letters) {
            const QPainterPath simple = letter.simplified();
            all.addPath(simple.translated(x, 0));
            x += simple.boundingRect().right() + 10;
        }
        return straightened(all);
    }();
    return path;
}

double WordmarkOutline::aspectRatio() {
    const QRectF b = bounds();
    return b.height() > 0 ? b.width() / b.height() : 4;
}

QPainterPath WordmarkOutline::fitted(const QRectF& rect, bool leading) {
    const QRectF b = bounds();
    if (!(b.width() > 0) || !(b.height() > 0))
        return {};
    const double s = std::min(rect.width() / b.width(), rect.height() / b.height());
    const double dx = leading ? rect.left() - b.left() * s : rect.center().x() - b.center().x() * s;
    const double dy = rect.center().y() - b.center().y() * s;
    QTransform transform;
    transform.translate(dx, dy);
    transform.scale(s, s);
    QPainterPath path = transform.map(outline());
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

}  // namespace marovelle
