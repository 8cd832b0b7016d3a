#include "ui/kit/brand/MeshBackdrop.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marovelle {

MeshBackdrop::MeshBackdrop(QQuickItem* parent) : QQuickPaintedItem(parent) {
    m_drift = new QVariantAnimation(this);
    m_drift->setStartValue(0.0);
    m_drift->setEndValue(1.0);
    m_drift->setLoopCount(-1);
    m_drift->setDuration(cycle(m_speed));
    connect(m_drift, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double before = m_phase;
        m_phase = v.toDouble();
        // The drift is slow: redraw once it has moved by about half a point.
        if (std::abs(m_phase - before) * std::max(width(), height()) * 0.05 >= 0.5)
            update();
        else
            m_phase = before;
    });
    restart();
}

int MeshBackdrop::cycle(double speed) { return int(std::lround(24000 / std::max(speed, 0.2))); }

void MeshBackdrop::restart() {
    if (m_paused) {
        m_drift->pause();
        return;
    }
    if (m_drift->state() == QAbstractAnimation::Paused)
        m_drift->resume();
    else if (m_drift->state() == QAbstractAnimation::Stopped)
        m_drift->start();
}

void MeshBackdrop::setColors(const QVariantList& colors) {
    if (colors == m_colors)
        return;
    m_colors = colors;
    std::vector<QColor> list;
    for (const QVariant& c : colors)
        list.push_back(c.value<QColor>());
    m_mesh = mesh(list);
    emit changed();
    update();
}

void MeshBackdrop::setSpeed(double speed) {
    if (speed == m_speed)
        return;
    m_speed = speed;
    m_drift->setDuration(cycle(speed));
    emit changed();
}

void MeshBackdrop::setPaused(bool paused) {
    if (paused == m_paused)
        return;
    m_paused = paused;
    restart();
    emit changed();
}

void MeshBackdrop::setFade(bool fade) {
    if (fade == m_fade)
        return;
    m_fade = fade;
    emit changed();
    update();
}

void MeshBackdrop::setCornerRadius(double radius) {
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    emit changed();
    update();
}

QImage MeshBackdrop::mesh(const std::vector<QColor>& colours) {
    QImage image(192, 108, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (colours.size() < 9)
        return image;
    const auto at = [&colours](int row, int column) { return colours[size_t(row * 3 + column)]; };
    for (int y = 0; y < image.height(); ++y) {
        const double v = 2.0 * y / (image.height() - 1);
        const int row = std::min(int(v), 1);
        const double fy = v - row;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double u = 2.0 * x / (image.width() - 1);
            const int column = std::min(int(u), 1);
            const double fx = u - column;
            // Smooth steps make the cells' seams invisible.
            const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
            const QColor a = at(row, column), b = at(row, column + 1), c = at(row + 1, column), d = at(row + 1, column + 1);
            const auto mix = [&](auto channel) {
                const double top = channel(a) * (1 - sx) + channel(b) * sx;
                const double bottom = channel(c) * (1 - sx) + channel(d) * sx;
                return top * (1 - sy) + bottom * sy;
            };
            const double alpha = mix([](const QColor& q) { return q.alphaF(); });
            const QColor colour = QColor::fromRgbF(float(mix([](const QColor& q) { return q.redF() * q.alphaF(); })),
                                                   float(mix([](const QColor& q) { return q.greenF() * q.alphaF(); })),
                                                   float(mix([](const QColor& q) { return q.blueF() * q.alphaF(); })),
                                                   float(alpha));
            line[x] = qRgba(colour.red(), colour.green(), colour.blue(), colour.alpha());
        }
    }
    return image;
}

void MeshBackdrop::paint(QPainter* painter) {
    if (m_mesh.isNull())
        return;
    const QRectF bounds = boundingRect();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter->setClipPath(clip);
    }
    // The mesh, a little larger than the view, travels on a slow loop.
    const double angle = 2 * std::numbers::pi * m_phase;
    const double dx = std::sin(angle) * 0.05 * bounds.width();
    const double dy = std::cos(angle * 2) * 0.05 * bounds.height();
    const QRectF target = bounds.adjusted(-0.08 * bounds.width(), -0.08 * bounds.height(), 0.08 * bounds.width(),
                                          0.08 * bounds.height())
                              .translated(dx, dy);
    if (!m_fade) {
        painter->drawImage(target, m_mesh);
        return;
    }
    QImage layer(bounds.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_mesh);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient mask(0, 0, 0, bounds.height());
    mask.setColorAt(0, Qt::black);
    mask.setColorAt(0.6, Qt::black);
    mask.setColorAt(1, Qt::transparent);
    p.fillRect(layer.rect(), mask);
    p.end();
    painter->drawImage(bounds.topLeft(), layer);
}

}  // namespace marovelle
