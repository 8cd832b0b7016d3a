#include "ui/kit/tracktable/TrackPreviewWaveform.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGRectangleNode>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "audio/engine/Feedback.h"
#include "text/TextLookup.h"
#include "ui/kit/KitServices.h"
#include "ui/kit/motion/Motion.h"
#include "ui/kit/TextImage.h"
#include "ui/kit/tracktable/TrackListWaveformImages.h"
#include "ui/kit/tracktable/TrackListWaveforms.h"

namespace marovelle {

namespace {

const QColor teal = QColor::fromRgbF(0.25f, 0.78f, 0.88f);
const QColor purple = QColor::fromRgbF(0.75f, 0.35f, 0.95f);

// The reveal of a waveform that arrives: a spring of damping 19, stiffness 210, mass 0.8.
qreal revealCurve(qreal t) {
    static const MotionCurve spring = MotionCurve::makeSpring(2 * 3.14159265 / std::sqrt(210 / 0.8), 19 / (2 * std::sqrt(210 * 0.8)));
    return spring.valueAt(t * 0.42);
}

}  // namespace

TrackPreviewWaveform::TrackPreviewWaveform(KitServices* services, QQuickItem* parent)
    : LayerHostView(parent), m_services(services) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(false);
    setFlag(ItemAcceptsInputMethod, false);
    if (m_services)
        m_changes = connect(&m_services->listWaveforms(), &TrackListWaveforms::changed, this, [this](const QUuid& id) {
            if (m_track == id)
                loadWaveform();  // the old waveform stays until the new answer arrives
        });
    updateEmphasis();
}

TrackPreviewWaveform::~TrackPreviewWaveform() { disconnect(m_changes); }

void TrackPreviewWaveform::configure(const QUuid& track, const std::optional<QString>& audioFile,
                                     std::optional<double> seconds) {
    m_seconds = seconds && std::isfinite(*seconds) && *seconds > 0 ? *seconds : 0;
    if (m_track == track && m_audioFile == audioFile) {
        update();
        return;
    }
    m_track = track;
    m_audioFile = audioFile;
    m_waveform = nullptr;
    m_bitmap = {};
    m_drawnSize = {};
    m_hoverFraction.reset();
    m_position = {};
    if (m_revealAnimation)
        m_revealAnimation->stop();
    m_reveal = 1;
    setCursor(Qt::ArrowCursor);
    polish();
    update();
    loadWaveform();
}

void TrackPreviewWaveform::loadWaveform() {
    if (!m_services || !m_track || !m_audioFile)
        return;
    const QUuid track = *m_track;
    const QString file = *m_audioFile;
    QPointer<TrackPreviewWaveform> self(this);
    m_services->listWaveforms().request(track, file, [self, track, file](TrackListWaveforms::Shared answer) {
        if (!self || self->m_track != track || self->m_audioFile != file)
            return;
        self->m_waveform = std::move(answer);
        self->m_drawnSize = {};
        self->setCursor(self->m_waveform ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (self->m_waveform && !Motion::reducedFor(self)) {
            if (!self->m_revealAnimation) {
                self->m_revealAnimation = new QVariantAnimation(self);
                QEasingCurve curve;
                curve.setCustomType(revealCurve);
                self->m_revealAnimation->setEasingCurve(curve);
                self->m_revealAnimation->setDuration(420);
                self->m_revealAnimation->setStartValue(0.25);
                self->m_revealAnimation->setEndValue(1.0);
                connect(self->m_revealAnimation, &QVariantAnimation::valueChanged, self, [s = self.data()](const QVariant& v) {
                    s->m_reveal = v.toDouble();
                    s->update();
                });
            }
            self->m_revealAnimation->stop();
            self->m_revealAnimation->start();
        }
        self->requestBitmap();
        self->update();
    });
}

void TrackPreviewWaveform::requestBitmap() {
    const double w = std::max(width() - 8, 0.0), h = std::max(height() - 4, 0.0);
    if (!m_waveform || w <= 6 || h <= 4) {
        m_bitmap = {};
        m_drawnSize = {};
        return;
    }
    const qreal scale = backingScale();
    if (m_drawnSize == QSizeF(w, h) && m_drawnScale == scale)
        return;
    m_drawnSize = QSizeF(w, h);
    m_drawnScale = scale;
    if (!m_services)
        return;
    const QUuid waveformID = m_waveform->id;
    QPointer<TrackPreviewWaveform> self(this);
    m_services->waveformImages().image(m_waveform, w, h, scale, this, [self, waveformID](const QImage& image) {
        if (!self || !self->m_waveform || self->m_waveform->id != waveformID)
            return;
        self->m_bitmap = image;
        self->update();
    });
}

void TrackPreviewWaveform::layout() {
    requestBitmap();
    update();
}

void TrackPreviewWaveform::applyProgress(const Progress& progress) {
    const bool wasMine = mine();
    m_position = progress.id == m_track ? progress : Progress{};
    if (m_position.duration > 0)
        m_seconds = m_position.duration;
    if (wasMine != mine())
        updateEmphasis();
    update();
}

void TrackPreviewWaveform::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    updateEmphasis();
}

void TrackPreviewWaveform::updateEmphasis() {
    const double target = active() ? 1 : 0;
    if (Motion::reducedFor(this) || !window()) {
        if (m_emphasisAnimation)
            m_emphasisAnimation->stop();
        setEmphasis(target);
        return;
    }
    if (!m_emphasisAnimation) {
        m_emphasisAnimation = new QVariantAnimation(this);
        m_emphasisAnimation->setDuration(220);
        connect(m_emphasisAnimation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setEmphasis(v.toDouble()); });
    }
    if (m_emphasisAnimation->endValue().toDouble() == target && m_emphasisAnimation->state() == QAbstractAnimation::Running)
        return;
    m_emphasisAnimation->stop();
    m_emphasisAnimation->setStartValue(m_emphasis);
    m_emphasisAnimation->setEndValue(target);
    m_emphasisAnimation->start();
}

void TrackPreviewWaveform::setEmphasis(double value) {
    m_emphasis = value;
    update();
}

double TrackPreviewWaveform::playheadFraction() const {
    if (!(m_seconds > 0))
        return 0;
    const double f = m_position.time / m_seconds;
    return f >= 0 ? std::min(f, 1.0) : 0;
}

QString TrackPreviewWaveform::hoverTimeText() const {
    const double t = TrackPreviewPlayer::seekTime(m_hoverFraction.value_or(0), m_seconds);
    const int s = int(t);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

double TrackPreviewWaveform::fractionAt(double x) const {
    const double inner = width() - 8;
    const double offset = x - 4;
    return std::clamp(inner >= 1 ? offset / inner : offset, 0.0, 1.0);
}

void TrackPreviewWaveform::hoverAt(double x) {
    if (!m_waveform)
        return;
    m_hoverFraction = fractionAt(x);
    updateEmphasis();
    update();
}

void TrackPreviewWaveform::hoverEnterEvent(QHoverEvent* event) { hoverAt(event->position().x()); }

void TrackPreviewWaveform::hoverMoveEvent(QHoverEvent* event) { hoverAt(event->position().x()); }

void TrackPreviewWaveform::hoverLeaveEvent(QHoverEvent*) {
    m_hoverFraction.reset();
    updateEmphasis();
    update();
}

void TrackPreviewWaveform::mousePressEvent(QMouseEvent* event) {
    forceActiveFocus(Qt::MouseFocusReason);
    if (!m_waveform) {
        if (onToggle)
            onToggle();
        return;
    }
    Feedback::play(Feedback::Kind::press);
    if (onSeek)
        onSeek(fractionAt(event->position().x()));
}

void TrackPreviewWaveform::mouseMoveEvent(QMouseEvent* event) {
    if (!m_waveform)
        return;
    hoverAt(event->position().x());
    if (onSeek)
        onSeek(fractionAt(event->position().x()));
}

void TrackPreviewWaveform::seekBy(double seconds) {
    if (!(m_seconds > 0))
        return;  // swallowed
    if (onSeek)
        onSeek(std::clamp((m_position.time + seconds) / m_seconds, 0.0, 1.0));
}

bool TrackPreviewWaveform::handleKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (onToggle)
            onToggle();
        return true;
    case Qt::Key_Escape:
        if (onStop)
            onStop();
        return true;
    case Qt::Key_Left: seekBy(-5); return true;
    case Qt::Key_Right: seekBy(5); return true;
    default: return false;
    }
}

void TrackPreviewWaveform::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event->key()))
        event->ignore();
}

void TrackPreviewWaveform::focusInEvent(QFocusEvent* event) {
    LayerHostView::focusInEvent(event);
    update();
}

void TrackPreviewWaveform::focusOutEvent(QFocusEvent* event) {
    LayerHostView::focusOutEvent(event);
    update();
}

QSGNode* TrackPreviewWaveform::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    if (!win)
        return old;
    // The strip's layers, made once; each is drawn anew only when what it shows changed.
    struct Nodes : QSGNode {
        QSGImageNode* chrome = nullptr;
        QSGRectangleNode* baseline = nullptr;
        QSGImageNode* wave = nullptr;
        QSGImageNode* played = nullptr;
        QSGImageNode* empty = nullptr;
        QSGRectangleNode* playhead = nullptr;
        QSGRectangleNode* cursor = nullptr;
        QSGImageNode* bubble = nullptr;
        QString chromeKey, emptyKey, bubbleKey;
        qint64 bitmapKey = 0;
        double waveOpacity = -1;
    };
    auto* nodes = static_cast<Nodes*>(old);
    if (!nodes) {
        nodes = new Nodes;
        nodes->chrome = imageNode(nodes, {}, {});
        nodes->baseline = rectangleNode(nodes, {}, QColor::fromRgbF(1, 1, 1, 0.07f));
        nodes->wave = imageNode(nodes, {}, {});
        nodes->played = imageNode(nodes, {}, {});
        nodes->empty = imageNode(nodes, {}, {});
        nodes->playhead = rectangleNode(nodes, {}, QColor::fromRgbF(1, 1, 1, 0.9f));
        nodes->cursor = rectangleNode(nodes, {}, QColor::fromRgbF(1, 1, 1, 0.4f));
        nodes->bubble = imageNode(nodes, {}, {});
    }
    const qreal scale = backingScale();
    const double B = width(), C = height();
    const QRectF inner(4, 2, std::max(B - 8, 0.0), std::max(C - 4, 0.0));
    const double e = m_emphasis;

    // The wash and, while focused, the ring.
    const QString chromeKey = QStringLiteral("%1|%2|%3|%4|%5").arg(B).arg(C).arg(scale).arg(e).arg(hasActiveFocus());
    if (chromeKey != nodes->chromeKey) {
        nodes->chromeKey = chromeKey;
        QImage image = canvas(QSizeF(B, C), scale);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0.5, 0.5, B - 1, C - 1), 8, 8);
        QLinearGradient wash(0, 0, B, 0);
        wash.setColorAt(0, QColor::fromRgbF(teal.redF(), teal.greenF(), teal.blueF(), 0.06f));
        wash.setColorAt(1, QColor::fromRgbF(purple.redF(), purple.greenF(), purple.blueF(), 0.09f));
        p.setOpacity(0.25 + 0.75 * e);
        p.fillPath(shape, wash);
        p.setOpacity(1);
        if (hasActiveFocus())
            p.strokePath(shape, QPen(QColor::fromRgbF(teal.redF(), teal.greenF(), teal.blueF(), 0.7f), 1));
        p.end();
        setImage(win, nodes->chrome, image);
    }
    nodes->chrome->setRect(QRectF(0, 0, B, C));

    nodes->baseline->setRect(m_waveform ? QRectF(5, C / 2, std::max(B - 10, 0.0), 1) : QRectF());

    // Grown about the centre, never past the strip's edges.
    const double verticalScale = (1 + 0.12 * e) * m_reveal;
    const double waveHeight = std::min(inner.height() * verticalScale, C);
    const QRectF waveRect(inner.x(), C / 2 - waveHeight / 2, inner.width(), waveHeight);
    if (m_waveform && !m_bitmap.isNull()) {
        // The dimmed copy carries its opacity in its pixels: the software renderer misplaces
        // opacity layers of items that come and go.
        const double opacity = 0.48 + 0.37 * e;
        if (nodes->bitmapKey != m_bitmap.cacheKey() || nodes->waveOpacity != opacity) {
            if (nodes->bitmapKey != m_bitmap.cacheKey())
                setImage(win, nodes->played, m_bitmap);
            nodes->bitmapKey = m_bitmap.cacheKey();
            nodes->waveOpacity = opacity;
            QImage dimmed(m_bitmap.size(), QImage::Format_ARGB32_Premultiplied);
            dimmed.setDevicePixelRatio(m_bitmap.devicePixelRatio());
            dimmed.fill(Qt::transparent);
            QPainter p(&dimmed);
            p.setOpacity(opacity);
            p.drawImage(QPointF(0, 0), m_bitmap);
            p.end();
            setImage(win, nodes->wave, dimmed);
        }
        nodes->wave->setRect(waveRect);
        const double x = playheadFraction() * (B - 8) + 4;
        const double playedWidth = std::clamp(x - inner.x(), 0.0, inner.width());
        if (mine() && playedWidth > 0 && inner.width() > 0) {
            const QSizeF texture = nodes->played->texture()->textureSize();
            nodes->played->setRect(QRectF(waveRect.x(), waveRect.y(), playedWidth, waveRect.height()));
            nodes->played->setSourceRect(QRectF(0, 0, texture.width() * playedWidth / inner.width(), texture.height()));
        } else {
            nodes->played->setRect({});
        }
    } else {
        nodes->wave->setRect({});
        nodes->played->setRect({});
    }

    if (!m_waveform) {
        const QSizeF size(std::max(B - 12, 0.0), 14);
        const QString emptyKey = QStringLiteral("%1|%2").arg(size.width()).arg(scale);
        if (emptyKey != nodes->emptyKey) {
            nodes->emptyKey = emptyKey;
            setImage(win, nodes->empty,
                     TextImage::image(localizedText(QStringLiteral("Noch keine Waveform")),
                                      TextImage::font(9, QFont::Medium), QColor::fromRgbF(1, 1, 1, 0.3f), size,
                                      Qt::AlignHCenter, scale));
        }
        nodes->empty->setRect(QRectF(QPointF(6, C / 2 - 7), size));
    } else {
        nodes->empty->setRect({});
    }

    const double headX = playheadFraction() * (B - 8) + 4;
    nodes->playhead->setRect(mine() && m_waveform ? QRectF(headX, 3, 1, std::max(C - 6, 0.0)) : QRectF());

    if (m_hoverFraction) {
        const double hx = *m_hoverFraction * (B - 8) + 4;
        nodes->cursor->setRect(QRectF(hx, 2, 1, C - 4));
        if (m_seconds > 0) {
            const QString text = hoverTimeText();
            if (text + QString::number(scale) != nodes->bubbleKey) {
                nodes->bubbleKey = text + QString::number(scale);
                QImage label = canvas(QSizeF(40, 15), scale);
                QPainter p(&label);
                p.setRenderHint(QPainter::Antialiasing);
                QPainterPath box;
                box.addRoundedRect(QRectF(0, 0, 40, 15), 5, 5);
                p.fillPath(box, QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.98f));
                TextImage::draw(p, text, TextImage::font(9, QFont::DemiBold), Qt::white, QRectF(0, 1, 40, 13),
                                Qt::AlignHCenter);
                p.end();
                setImage(win, nodes->bubble, label);
            }
            nodes->bubble->setRect(QRectF(std::min(std::max(hx - 20, 0.0), std::max(B - 40, 0.0)), 0, 40, 15));
        } else {
            nodes->bubble->setRect({});
        }
    } else {
        nodes->cursor->setRect({});
        nodes->bubble->setRect({});
    }
    return nodes;
}

}  // namespace marovelle
