#include "ui/kit/styles/AppBadge.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "ui/kit/Palette.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/styles/KitShape.h"

namespace marovelle {

AppBadge::AppBadge(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void AppBadge::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
    update();
}

void AppBadge::paint(QPainter* painter) { draw(*painter, std::min(width(), height()), m_dark); }

void AppBadge::draw(QPainter& p, double s, bool dark) {
    if (s <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QVariantMap accent = Palette::gradient(Palette::GradientRole::accent, dark).toVariant();
    const QRectF tile(0, 0, s, s);
    QPainterPath shape;
    shape.addRoundedRect(tile, 0.27 * s, 0.27 * s);
    p.fillPath(shape, KitShape::brush(accent, tile));
    QLinearGradient gloss(0, 0, 0, s / 2);
    gloss.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.28f));
    gloss.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    p.fillPath(shape, gloss);

    // The record, nudged up and towards the leading side, with its shadow.
    const double d = 0.62 * s;
    const QPointF centre(s / 2 - 0.05 * s, s / 2 - 0.05 * s);
    const QColor vinyl = QColor::fromRgbF(0.09f, 0.09f, 0.09f);
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor::fromRgbF(0, 0, 0, float(0.25 / 4)));
        p.drawEllipse(centre + QPointF(0, 0.02 * s), d / 2 + 0.01 * s * i, d / 2 + 0.01 * s * i);
    }
    p.setBrush(vinyl);
    p.drawEllipse(centre, d / 2, d / 2);
    const double groove = std::max(0.018 * s, 0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.16f), groove));
    const double grooveRadius = d / 2 - 0.09 * s - groove / 2;
    p.drawEllipse(centre, grooveRadius, grooveRadius);
    p.setPen(Qt::NoPen);
    const QRectF label(centre.x() - 0.11 * s, centre.y() - 0.11 * s, 0.22 * s, 0.22 * s);
    p.setBrush(KitShape::brush(accent, label));
    p.drawEllipse(label);
    p.setBrush(vinyl);
    p.drawEllipse(centre, 0.025 * s, 0.025 * s);

    // The download mark, down and towards the trailing side.
    const QPointF mark(s / 2 + 0.22 * s, s / 2 + 0.22 * s);
    p.setBrush(Qt::white);
    p.drawEllipse(mark, 0.15 * s, 0.15 * s);
    Symbols::draw(p, QStringLiteral("arrow.down"), QRectF(mark - QPointF(0.085 * s, 0.085 * s), QSizeF(0.17 * s, 0.17 * s)),
                  Palette::color(Palette::Role::accentDeep, dark));
    p.restore();
}

}  // namespace marovelle
