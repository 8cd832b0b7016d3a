#include "ui/kit/tracktable/VinylRatingControl.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "library/playlists/TrackSignals.h"
#include "text/TextLookup.h"
#include "ui/kit/motion/MotionCurve.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextImage.h"

namespace marovelle {

namespace {

// The fill's spring: response 0.22 s, damping fraction 0.88.
qreal fillCurve(qreal t) {
    static const MotionCurve spring = MotionCurve::makeSpring(0.22, 0.88);
    return spring.valueAt(t * 0.3);
}

std::optional<int> asRating(int value) { return value >= 1 && value <= 6 ? std::optional(value) : std::nullopt; }

}  // namespace

VinylRatingControl::VinylRatingControl(QQuickItem* parent) : LayerHostView(parent) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(true);
    relayout();
}

// --- inputs

void VinylRatingControl::setValue(int value) {
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged();
    emit helpChanged();
    animateFill();
}

void VinylRatingControl::setRecordSize(double size) {
    if (size == m_size)
        return;
    m_size = size;
    relayout();
}

void VinylRatingControl::setSpacing(double spacing) {
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    relayout();
}

void VinylRatingControl::setInteractive(bool interactive) {
    if (interactive == m_interactive)
        return;
    m_interactive = interactive;
    setAcceptHoverEvents(interactive);
    setAcceptedMouseButtons(interactive ? Qt::LeftButton : Qt::NoButton);
    setActiveFocusOnTab(interactive);
    emit helpChanged();
    relayout();
}

void VinylRatingControl::setShowsLabel(bool shows) {
    if (shows == m_showsLabel)
        return;
    m_showsLabel = shows;
    relayout();
}

void VinylRatingControl::setAlwaysVisible(bool always) {
    if (always == m_alwaysVisible)
        return;
    m_alwaysVisible = always;
    relayout();
}

void VinylRatingControl::setHelpSuffix(const QString& suffix) {
    if (suffix == m_helpSuffix)
        return;
    m_helpSuffix = suffix;
    emit helpChanged();
}

void VinylRatingControl::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    relayout();
}

void VinylRatingControl::setReduceMotion(bool reduce) {
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    emit layoutChanged();
}

void VinylRatingControl::relayout() {
    const double rowHeight = m_interactive ? std::max(m_size, 28.0) : m_size;
    setImplicitSize(rowWidth() + (m_showsLabel ? 7 + 74 : 0), rowHeight);
    emit layoutChanged();
    update();
}

// --- rules

int VinylRatingControl::ratingAt(double x, double size, double spacing) {
    const double r = (x + spacing / 2) / (size + spacing);
    return std::clamp(int(std::trunc(r)) + 1, 1, 6);
}

std::optional<Feedback::Kind> VinylRatingControl::commitPulse(std::optional<int> value, std::optional<int> next) {
    if (next == value)
        return std::nullopt;
    return next == 6 ? Feedback::Kind::confirm : Feedback::Kind::press;
}

std::optional<int> VinylRatingControl::stepped(std::optional<int> value, int step) {
    const int next = value.value_or(0) + step;
    return next < 1 ? std::nullopt : std::optional(std::min(next, 6));
}

QString VinylRatingControl::helpText(std::optional<int> shown, const QString& suffix) {
    QString text = shown ? localizedText(QStringLiteral("{0} · {1} – nochmal auf dieselbe Platte klicken nimmt die Bewertung zurück"),
                                         {TrackSignals::ratingLabel(*shown), TrackSignals::ratingDescription(*shown)})
                         : localizedText(QStringLiteral("Bewerten: 1 bis 6 Platten – ziehen oder klicken"));
    if (!suffix.isEmpty())
        text += QStringLiteral(" (") + suffix + u')';
    return text;
}

QString VinylRatingControl::helpText() const { return m_interactive ? helpText(shown(), m_helpSuffix) : QString(); }

QString VinylRatingControl::accessibleName() const { return localizedText(QStringLiteral("Bewertung")); }

QString VinylRatingControl::accessibleValue() const {
    const auto rating = asRating(m_value);
    if (!rating)
        return localizedText(QStringLiteral("Nicht bewertet"));
    return localizedText(QStringLiteral("{0} von 6 · {1}"), {QString::number(*rating), TrackSignals::ratingLabel(*rating)});
}

QVariantList VinylRatingControl::menuEntries(int value) {
    const auto rating = asRating(value);
    QVariantList entries;
    for (int n = 1; n <= 6; ++n)
        entries << QVariantMap{{QStringLiteral("kind"), QStringLiteral("item")},
                               {QStringLiteral("title"), QString::number(n) + QStringLiteral(" · ") + TrackSignals::ratingLabel(n)},
                               {QStringLiteral("icon"), rating && *rating >= n ? QStringLiteral("record.circle.fill")
                                                                               : QStringLiteral("record.circle")},
                               {QStringLiteral("rating"), rating == n ? 0 : n}};
    if (rating) {
        entries << QVariantMap{{QStringLiteral("kind"), QStringLiteral("separator")}};
        entries << QVariantMap{{QStringLiteral("kind"), QStringLiteral("item")},
                               {QStringLiteral("title"), localizedText(QStringLiteral("Bewertung zurücknehmen"))},
                               {QStringLiteral("icon"), QStringLiteral("xmark.circle")},
                               {QStringLiteral("rating"), 0}};
    }
    return entries;
}

QColor VinylRatingControl::tint(std::optional<int> shown, bool dark) {
    if (!shown)
        return Palette::color(Palette::Role::secondary, dark);
    return TrackSignals::ratingColor(*shown, dark);
}

std::optional<int> VinylRatingControl::shown() const {
    if (m_preview > 0)
        return m_preview;
    return asRating(m_value);
}

// --- input

void VinylRatingControl::commit(std::optional<int> next) {
    if (const auto pulse = commitPulse(asRating(m_value), next))
        Feedback::play(*pulse);
    // Also for an unchanged rating: the embedder decides.
    if (onChange)
        onChange(next);
    emit changeRequested(next.value_or(0));
}

void VinylRatingControl::setPreview(int preview) {
    if (preview == m_preview)
        return;
    m_preview = preview;
    emit previewChanged();
    emit helpChanged();
    animateFill();
}

void VinylRatingControl::hoverAt(std::optional<double> x) {
    if (!m_interactive || m_pressing)
        return;
    setPreview(x ? ratingAt(*x, m_size, m_spacing) : 0);
}

void VinylRatingControl::dragTo(double x) {
    if (!m_interactive)
        return;
    const int n = ratingAt(x, m_size, m_spacing);
    if (m_preview != n) {
        Feedback::play(Feedback::Kind::step);
        setPreview(n);
    }
    setPressing(true);
}

void VinylRatingControl::dragEnded(double x) {
    if (!m_interactive)
        return;
    setPressing(false);
    const int n = ratingAt(x, m_size, m_spacing);
    // Ending on the current rating takes it back.
    commit(asRating(m_value) == n ? std::nullopt : std::optional(n));
    setPreview(0);
}

bool VinylRatingControl::handleKey(int key) {
    if (!m_interactive)
        return false;
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (asRating(m_value))
            Feedback::play(Feedback::Kind::press);
        if (onChange)
            onChange(std::nullopt);
        emit changeRequested(0);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up: commit(stepped(asRating(m_value), 1)); break;
    case Qt::Key_Left:
    case Qt::Key_Down: commit(stepped(asRating(m_value), -1)); break;
    default: return false;
    }
    setPreview(0);
    return true;
}

void VinylRatingControl::adjust(int step) {
    if (m_interactive)
        commit(stepped(asRating(m_value), step > 0 ? 1 : -1));
}

void VinylRatingControl::setPressing(bool pressing) {
    if (pressing == m_pressing)
        return;
    m_pressing = pressing;
    const double target = pressing && !m_reduceMotion ? 0.96 : 1;
    if (m_reduceMotion) {
        setScale(target);
        return;
    }
    if (!m_press) {
        m_press = new QPropertyAnimation(this, "scale", this);
        m_press->setDuration(180);
        m_press->setEasingCurve(QEasingCurve::OutCubic);
    }
    m_press->stop();
    m_press->setStartValue(scale());
    m_press->setEndValue(target);
    m_press->start();
}

void VinylRatingControl::animateFill() {
    const double target = shown().value_or(0);
    if (m_reduceMotion || !window()) {
        if (m_fillAnimation)
            m_fillAnimation->stop();
        m_fill = target;
        update();
        return;
    }
    if (!m_fillAnimation) {
        m_fillAnimation = new QVariantAnimation(this);
        m_fillAnimation->setDuration(300);
        QEasingCurve curve;
        curve.setCustomType(fillCurve);
        m_fillAnimation->setEasingCurve(curve);
        connect(m_fillAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_fill = v.toDouble();
            update();
        });
    }
    m_fillAnimation->stop();
    m_fillAnimation->setStartValue(m_fill);
    m_fillAnimation->setEndValue(target);
    m_fillAnimation->start();
}

void VinylRatingControl::hoverMoveEvent(QHoverEvent* event) { hoverAt(event->position().x()); }

void VinylRatingControl::hoverLeaveEvent(QHoverEvent*) { hoverAt(std::nullopt); }

void VinylRatingControl::mousePressEvent(QMouseEvent* event) {
    forceActiveFocus(Qt::MouseFocusReason);
    dragTo(event->position().x());
}

void VinylRatingControl::mouseMoveEvent(QMouseEvent* event) { dragTo(event->position().x()); }

void VinylRatingControl::mouseReleaseEvent(QMouseEvent* event) { dragEnded(event->position().x()); }

void VinylRatingControl::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event->key()))
        event->ignore();
}

void VinylRatingControl::focusInEvent(QFocusEvent* event) {
    LayerHostView::focusInEvent(event);
    update();
}

void VinylRatingControl::focusOutEvent(QFocusEvent* event) {
    LayerHostView::focusOutEvent(event);
    update();
}

// --- drawing

QSGNode* VinylRatingControl::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    if (!win)
        return old;
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = win->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    // The focus ring lies 3 points outside the control.
    const double margin = 4;
    const QSizeF size(width() + 2 * margin, height() + 2 * margin);
    QImage image = canvas(size, backingScale());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(margin, margin);

    const std::optional<int> rating = shown();
    const QColor colour = tint(rating, m_dark);
    const bool dimmed = m_preview > 0 && m_preview != m_value;
    const double opacity = (m_alwaysVisible || rating ? 1 : 0.55) * (dimmed ? 0.9 : 1);
    p.setOpacity(opacity);
    const double rowTop = (height() - m_size) / 2;
    const QColor secondary = Palette::color(Palette::Role::secondary, m_dark);
    for (int i = 0; i < 6; ++i) {
        const QRectF rect(i * (m_size + m_spacing), rowTop, m_size, m_size);
        const double w = rect.width(), h = rect.height();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Palette::withOpacity(secondary, 0.38), std::max(0.08 * w, 0.9)));
        p.drawEllipse(rect);
        const double fraction = std::clamp(m_fill - i, 0.0, 1.0);
        if (fraction <= 0.01)
            continue;
        p.save();
        p.setClipRect(QRectF(rect.x(), rect.y() - 1, fraction * w, h + 2));
        QRadialGradient body(rect.center() - QPointF(0.12 * w, 0.12 * h), 0.75 * w);
        body.setColorAt(0, colour);
        body.setColorAt(1, Palette::withOpacity(colour, 0.72));
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawEllipse(rect);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.28f), std::max(0.05 * w, 0.6)));
        p.drawEllipse(rect.adjusted(0.19 * w, 0.19 * h, -0.19 * w, -0.19 * h));
        // The highlight from 196° to 286°, measured towards the lower side.
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.5f), std::max(0.055 * w, 0.6)));
        const double r = 0.34 * w;
        p.drawArc(QRectF(rect.center() - QPointF(r, r), QSizeF(2 * r, 2 * r)), -196 * 16, -90 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0.08f, 0.08f, 0.08f));
        p.drawEllipse(rect.adjusted(0.415 * w, 0.415 * h, -0.415 * w, -0.415 * h));
        p.restore();
    }
    p.setOpacity(1);
    if (m_showsLabel) {
        const QString text = rating ? TrackSignals::ratingLabel(*rating) : localizedText(QStringLiteral("Nicht bewertet"));
        TextImage::draw(p, text, TextImage::font(11, QFont::DemiBold), rating ? colour : secondary,
                        QRectF(rowWidth() + 7, 0, std::max(74.0, width() - rowWidth() - 7), height()), Qt::AlignLeft);
    }
    if (m_interactive && hasActiveFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(-3, -3, width() + 6, height() + 6), 5, 5);
        p.strokePath(ring, QPen(Palette::withOpacity(Palette::color(Palette::Role::accent, m_dark), 0.8), 2));
    }
    p.end();
    setImage(win, node, image);
    node->setRect(QRectF(-margin, -margin, size.width(), size.height()));
    return node;
}

}  // namespace marovelle
