#include "ui/kit/brand/VinylDisc.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>

#include <algorithm>

#include "ui/kit/ArtworkCache.h"
#include "ui/kit/KitServices.h"
#include "ui/kit/brand/VinylPlainLabel.h"

namespace marovelle {

VinylDisc::VinylDisc(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void VinylDisc::setArtwork(const QUrl& artwork) {
    if (artwork == m_artwork)
        return;
    m_artwork = artwork;
    m_image = {};
    emit changed();
    loadArtwork();
    update();
}

void VinylDisc::setLabelRatio(double ratio) {
    if (ratio == m_labelRatio)
        return;
    m_labelRatio = ratio;
    emit changed();
    update();
}

void VinylDisc::loadArtwork() {
    KitServices* services = KitServices::of(this);
    if (!services || m_artwork.isEmpty())
        return;
    QPointer<VinylDisc> self(this);
    const QUrl url = m_artwork;
    services->artwork().image(url, [self, url](const QImage& image) {
        if (!self || self->m_artwork != url)
            return;
        self->m_image = image;
        self->update();
    });
}

double VinylDisc::labelDiameter(double size, std::optional<double> ratio, bool artwork) {
    return size * ratio.value_or(artwork ? 0.40 : 0.42);
}

std::vector<VinylDisc::Groove> VinylDisc::grooves(double size, double label) {
    std::vector<Groove> rings;
    const double margin = std::max(0.02 * size, 2.0);
    double r = size / 2 - margin;
    const double inner = label / 2 + margin;
    const double spacing = std::max(0.011 * size, 1.6);
    for (int ring = 0; inner < r; ++ring, r -= spacing)
        rings.push_back({r, ring % 7 == 0});
    return rings;
}

void VinylDisc::draw(QPainter& p, double s, const QImage& artwork, std::optional<double> ratio) {
    if (s <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(s / 2, s / 2);
    QRadialGradient body(c, s / 2);
    body.setColorAt(0.36, QColor::fromRgbF(0.19f, 0.19f, 0.19f));
    body.setColorAt(0.68, QColor::fromRgbF(0.07f, 0.07f, 0.07f));
    body.setColorAt(1.0, QColor::fromRgbF(0.11f, 0.11f, 0.11f));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(c, s / 2, s / 2);

    const double L = labelDiameter(s, ratio, !artwork.isNull());
    p.setBrush(Qt::NoBrush);
    for (const Groove& g : grooves(s, L)) {
        p.setPen(g.bright ? QPen(QColor::fromRgbF(1, 1, 1, 0.085f), 0.9) : QPen(QColor::fromRgbF(1, 1, 1, 0.03f), 0.5));
        p.drawEllipse(c, g.radius, g.radius);
    }

    const QRectF label(c.x() - L / 2, c.y() - L / 2, L, L);
    if (!artwork.isNull()) {
        QPainterPath round;
        round.addEllipse(label);
        p.save();
        p.setClipPath(round);
        const QSizeF source = artwork.size();
        const double side = std::min(source.width(), source.height());
        p.drawImage(label, artwork, QRectF((source.width() - side) / 2, (source.height() - side) / 2, side, side));
        p.restore();
    } else {
        VinylPlainLabel::draw(p, label, s);
    }
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.35f), 1));
    p.drawEllipse(label.adjusted(0.5, 0.5, -0.5, -0.5));

    const double hole = holeDiameter(s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.06f, 0.06f, 0.06f));
    p.drawEllipse(c, hole / 2, hole / 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.25f), 0.5));
    p.drawEllipse(c, hole / 2 - 0.25, hole / 2 - 0.25);
    p.restore();
}

void VinylDisc::paint(QPainter* painter) {
    const double s = std::min(width(), height());
    painter->translate((width() - s) / 2, (height() - s) / 2);
    draw(*painter, s, m_image, m_labelRatio >= 0 ? std::optional(m_labelRatio) : std::nullopt);
}

}  // namespace marovelle
