#include "ui/kit/brand/WordmarkGlowView.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QVariantAnimation>

#include "ui/kit/KitServices.h"
#include "ui/kit/Palette.h"
#include "ui/kit/brand/WordmarkOutline.h"

namespace marovelle {

namespace {

QEasingCurve fadeCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.3, 0), QPointF(0.2, 1), QPointF(1, 1));
    return curve;
}

QColor towardsBlack(const QColor& c, double amount) {
    return QColor::fromRgbF(float(c.redF() * (1 - amount)), float(c.greenF() * (1 - amount)),
                            float(c.blueF() * (1 - amount)), c.alphaF());
}

}  // namespace

WordmarkGlowView::WordmarkGlowView(QQuickItem* parent) : LayerHostView(parent) {
    m_fade = new QVariantAnimation(this);
    m_fade->setEasingCurve(fadeCurve());
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_spectrum = v.toDouble();
        update();
    });
    m_flowAnimation = new QVariantAnimation(this);
    m_flowAnimation->setStartValue(0.0);
    m_flowAnimation->setEndValue(1.0);
    m_flowAnimation->setDuration(3200);
    m_flowAnimation->setLoopCount(-1);
    connect(m_flowAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_flow = v.toDouble();
        update();
    });
    m_sweepAnimation = new QVariantAnimation(this);
    m_sweepAnimation->setStartValue(0.0);
    m_sweepAnimation->setEndValue(1.0);
    m_sweepAnimation->setDuration(850);
    m_sweepAnimation->setEasingCurve(fadeCurve());
    connect(m_sweepAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_sweep = v.toDouble();
        update();
    });
    connect(m_sweepAnimation, &QVariantAnimation::finished, this, [this] {
        m_sweep = -1;
        update();
    });
}

WordmarkGlowView::~WordmarkGlowView() {
    if (m_clock && m_flowStop)
        m_clock->cancel(m_flowStop);
}

void WordmarkGlowView::componentComplete() {
    LayerHostView::componentComplete();
    if (KitServices* services = KitServices::of(this))
        m_clock = &services->clock();
}

double WordmarkGlowView::aspectRatio() { return WordmarkOutline::aspectRatio(); }

bool WordmarkGlowView::flowing() const { return m_flowAnimation->state() == QAbstractAnimation::Running; }

bool WordmarkGlowView::sweeping() const { return m_sweepAnimation->state() == QAbstractAnimation::Running; }

void WordmarkGlowView::setReduced(bool reduced) {
    if (reduced == m_reduced)
        return;
    m_reduced = reduced;
    emit reducedChanged();
}

void WordmarkGlowView::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
    update();  // recoloured at once, without animation
}

void WordmarkGlowView::stopFlow() {
    m_flowStop = 0;
    if (!m_lit)
        m_flowAnimation->stop();
}

void WordmarkGlowView::setLit(bool lit) {
    if (lit == m_lit)
        return;
    m_lit = lit;
    emit litChanged();
    // Each fade starts from what shows now.
    m_fade->stop();
    m_fadeTarget = lit ? 1 : 0;
    m_fadeDuration = lit ? 350 : 600;
    m_fade->setStartValue(m_spectrum);
    m_fade->setEndValue(m_fadeTarget);
    m_fade->setDuration(m_fadeDuration);
    m_fade->start();
    if (!lit) {
        if (m_clock) {
            m_clock->cancel(m_flowStop);
            m_flowStop = m_clock->after(flowStopMs, [this] { stopFlow(); });
        } else {
            stopFlow();
        }
        return;
    }
    if (m_reduced || width() <= 1)
        return;
    // A flow still running (the pointer came back in time) goes on where it is.
    if (!flowing())
        m_flowAnimation->start();
    m_sweepAnimation->stop();
    m_sweepAnimation->start();
}

QList<QColor> WordmarkGlowView::bandColours(bool dark) {
    QList<QColor> colours;
    for (Palette::Role role : {Palette::Role::spectrumMint, Palette::Role::highlight, Palette::Role::spectrumBlue,
                               Palette::Role::spectrumViolet, Palette::Role::spectrumPink}) {
        const QColor c = Palette::color(role, dark);
        colours << (dark ? c : towardsBlack(c, 0.38));
    }
    return colours;
}

QSGNode* WordmarkGlowView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    if (!win || width() <= 1 || height() <= 1)
        return old;
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = win->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    const double W = width(), H = height();
    const QPainterPath letters = WordmarkOutline::fitted(QRectF(0, 0, W, H), true);
    QImage image = canvas(QSizeF(W, H), backingScale());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(letters, m_dark ? QColor(Qt::white) : QColor(Qt::black));
    if (m_spectrum > 0) {
        // The band spans twice the width, two cycles of the five colours, and moves by one width.
        const QList<QColor> colours = bandColours(m_dark);
        QLinearGradient band(-W + m_flow * W, 0, W + m_flow * W, 0);
        for (int i = 0; i <= 10; ++i)
            band.setColorAt(i / 10.0, colours[i % 5]);
        p.setOpacity(m_spectrum);
        p.fillPath(letters, band);
        p.setOpacity(1);
    }
    if (m_sweep >= 0) {
        const double bandWidth = 0.35 * W;
        const double centre = -bandWidth / 2 + m_sweep * (W + bandWidth);
        const QColor shine = m_dark ? QColor(Qt::white) : Palette::color(Palette::Role::spectrumBlue, false);
        QLinearGradient sweep(centre - bandWidth / 2, 0, centre + bandWidth / 2, 0);
        sweep.setColorAt(0, Palette::withOpacity(shine, 0));
        sweep.setColorAt(0.5, Palette::withOpacity(shine, m_dark ? 0.95 : 0.7));
        sweep.setColorAt(1, Palette::withOpacity(shine, 0));
        p.fillPath(letters, sweep);
    }
    p.end();
    setImage(win, node, image);
    node->setRect(QRectF(0, 0, W, H));
    return node;
}

}  // namespace marovelle
