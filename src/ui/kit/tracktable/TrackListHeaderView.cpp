#include "ui/kit/tracktable/TrackListHeaderView.h"

#include <QCursor>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGRectangleNode>

#include <cmath>

#include "audio/engine/Feedback.h"
#include "text/TextLookup.h"
#include "ui/kit/Palette.h"
#include "ui/kit/TextImage.h"
#include "ui/kit/tracktable/TrackListView.h"

namespace marovelle {

namespace {

using Field = TrackListHeaderView::Field;

std::array<Field, TrackListHeaderView::fieldCount> blankFields() {
    const auto field = [](TrackSort::Value sort, QString label, Qt::Alignment alignment) {
        return Field{sort, label.toUpper(), alignment, std::nullopt, {}};
    };
    return {field(TrackSort::title, localizedText(QStringLiteral("Titel")), Qt::AlignLeft),
            field(TrackSort::artist, localizedText(QStringLiteral("Interpret")), Qt::AlignLeft),
            field(TrackSort::key, localizedText(QStringLiteral("Tonart")), Qt::AlignRight),
            field(TrackSort::bpm, QStringLiteral("BPM"), Qt::AlignRight),
            field(TrackSort::rating, localizedText(QStringLiteral("Platten")), Qt::AlignRight),
            field(TrackSort::duration, localizedText(QStringLiteral("Zeit")), Qt::AlignRight),
            field(TrackSort::album, TrackSort::titleOf(TrackSort::album), Qt::AlignLeft),
            field(TrackSort::genre, TrackSort::titleOf(TrackSort::genre), Qt::AlignLeft),
            field(TrackSort::added, TrackSort::titleOf(TrackSort::added), Qt::AlignRight),
            field(TrackSort::plays, QStringLiteral("Plays"), Qt::AlignRight),
            field(TrackSort::loudness, QStringLiteral("LUFS"), Qt::AlignRight)};
}

struct Span {
    double x;
    double width;
};

std::optional<Span> spanOf(TrackSort::Value sort, const TrackColumns& c) {
    const auto detail = [&c](TrackDetailColumn::Value v) -> std::optional<Span> {
        if (const auto rect = c.detail(v))
            return Span{rect->x(), rect->width()};
        return std::nullopt;
    };
    switch (sort) {
    case TrackSort::title: return Span{c.titleX, std::max(c.titleWidth, 20.0)};
    case TrackSort::artist: return c.artistWidth > 0 ? std::optional(Span{c.artistX, c.artistWidth}) : std::nullopt;
    case TrackSort::key: return c.keyX ? std::optional(Span{*c.keyX, 30}) : std::nullopt;
    case TrackSort::bpm: return Span{c.bpmX, 42};
    case TrackSort::rating: return c.ratingX ? std::optional(Span{*c.ratingX, 58}) : std::nullopt;
    case TrackSort::duration: return c.durationX ? std::optional(Span{*c.durationX, 38}) : std::nullopt;
    case TrackSort::album: return detail(TrackDetailColumn::album);
    case TrackSort::genre: return detail(TrackDetailColumn::genre);
    case TrackSort::added: return detail(TrackDetailColumn::added);
    case TrackSort::plays: return detail(TrackDetailColumn::plays);
    case TrackSort::loudness: return detail(TrackDetailColumn::loudness);
    default: return std::nullopt;
    }
}

}  // namespace

TrackListHeaderView::TrackListHeaderView(QQuickItem* parent) : LayerHostView(parent), m_fields(blankFields()) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    m_fields = layoutFields(m_columns);
}

QString TrackListHeaderView::accessibleName() const {
    return localizedText(QStringLiteral("Spalten sortieren und breiter ziehen"));
}

void TrackListHeaderView::setList(TrackListView* list) {
    if (list == m_list)
        return;
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    if (list) {
        connect(list, &TrackListView::headerChanged, this, &TrackListHeaderView::restyle);
        connect(list, &TrackListView::columnsChanged, this, [this] {
            if (m_list->columns() == m_columns)
                return;
            m_columns = m_list->columns();
            m_fields = layoutFields(m_columns);
            restyle();
        });
        m_columns = list->columns();
        m_fields = layoutFields(m_columns);
    }
    emit listChanged();
    restyle();
}

std::array<Field, TrackListHeaderView::fieldCount> TrackListHeaderView::layoutFields(const TrackColumns& columns) {
    std::array<Field, fieldCount> fields = blankFields();
    for (Field& field : fields) {
        const auto span = spanOf(field.sort, columns);
        if (!span) {
            field.text.reset();
            field.hit = {};
            continue;
        }
        // A label wider than its column grows away from the column's aligned edge.
        const double w = std::max(span->width, 46.0);
        const double x = field.alignment == Qt::AlignLeft ? span->x : span->x + span->width - w;
        field.text = QRectF(x, 4, w, 12);
        field.hit = QRectF(x - 4, 0, w + 8, 20);
    }
    return fields;
}

std::optional<double> TrackListHeaderView::gripPosition(Grip grip, const TrackColumns& c) {
    if (grip == Grip::artist)
        return c.artistWidth > 0 ? std::optional(c.artistX - 6) : std::nullopt;
    if (!(c.waveWidth > 0) || !(c.titleWidth > 20))
        return std::nullopt;
    return c.artistWidth > 0 ? c.artistX + c.artistWidth + 5 : c.titleX + c.titleWidth + 5;
}

std::optional<TrackListGrip> TrackListHeaderView::gripAt(double x, const TrackColumns& c) {
    for (Grip grip : {Grip::artist, Grip::text})
        if (const auto at = gripPosition(grip, c); at && std::abs(x - *at) <= 5)
            return grip;
    return std::nullopt;
}

QString TrackListHeaderView::labelText(const Field& field) const {
    if (m_list && m_list->sort() == field.sort)
        return field.label + (m_list->ascending() ? QStringLiteral(" ↑") : QStringLiteral(" ↓"));
    return field.label;
}

QColor TrackListHeaderView::labelColour(const Field& field) const {
    if (m_list && m_list->sort() == field.sort) {
        QQmlEngine* engine = qmlEngine(this);
        Palette* palette = engine ? Palette::of(*engine) : nullptr;
        return Palette::color(Palette::Role::accent, !palette || palette->dark());
    }
    return QColor::fromRgbF(1, 1, 1, m_hovered == field.sort ? 0.82f : 0.62f);
}

double TrackListHeaderView::edgeOpacity(Grip grip) const {
    if (m_dragging == grip)
        return 1;
    return m_hoveredGrip == grip ? 0.7 : 0;
}

void TrackListHeaderView::restyle() {
    ++m_restyles;
    m_restyled = true;
    update();
}

void TrackListHeaderView::layout() {
    m_restyled = true;
    update();
}

void TrackListHeaderView::setToolTip(const QString& tip) {
    if (tip == m_toolTip)
        return;
    m_toolTip = tip;
    emit toolTipChanged();
}

void TrackListHeaderView::pointerPressed(const QPointF& point) {
    if (const auto grip = gripAt(point.x(), m_columns)) {
        m_dragging = grip;
        m_dragStart = point.x();
        m_edgeStart = gripPosition(*grip, m_columns).value_or(point.x());
        restyle();
        return;
    }
    for (const Field& field : m_fields) {
        if (field.text && field.hit.contains(point)) {
            Feedback::play(Feedback::Kind::press);
            if (m_list)
                m_list->sortRequested(field.sort);
            return;
        }
    }
}

void TrackListHeaderView::pointerDragged(double x) {
    if (!m_dragging)
        return;
    if (m_list)
        m_list->resizeShare(*m_dragging, m_edgeStart + (x - m_dragStart));
}

void TrackListHeaderView::pointerReleased() {
    if (!m_dragging)
        return;
    m_dragging.reset();
    Feedback::play(Feedback::Kind::press);
    restyle();
}

void TrackListHeaderView::pointerMoved(const QPointF& point) {
    if (const auto grip = gripAt(point.x(), m_columns)) {
        if (!m_hovered && m_hoveredGrip == grip)
            return;
        m_hovered.reset();
        setToolTip({});
        m_hoveredGrip = grip;
        setCursor(Qt::SplitHCursor);
        restyle();
        return;
    }
    for (const Field& field : m_fields) {
        if (!field.text || !field.hit.contains(point))
            continue;
        if (m_hovered == field.sort && !m_hoveredGrip)
            return;
        m_hovered = field.sort;
        m_hoveredGrip.reset();
        setToolTip(TrackSort::titleOf(field.sort));
        setCursor(Qt::PointingHandCursor);
        restyle();
        return;
    }
    if (m_hovered || m_hoveredGrip) {
        m_hovered.reset();
        m_hoveredGrip.reset();
        setToolTip({});
        setCursor(Qt::ArrowCursor);
        restyle();
    }
}

void TrackListHeaderView::pointerExited() {
    if (!m_hovered && !m_hoveredGrip)
        return;
    m_hovered.reset();
    m_hoveredGrip.reset();
    setToolTip({});
    setCursor(Qt::ArrowCursor);
    restyle();
}

void TrackListHeaderView::mousePressEvent(QMouseEvent* event) { pointerPressed(event->position()); }

void TrackListHeaderView::mouseMoveEvent(QMouseEvent* event) { pointerDragged(event->position().x()); }

void TrackListHeaderView::mouseReleaseEvent(QMouseEvent*) { pointerReleased(); }

void TrackListHeaderView::hoverMoveEvent(QHoverEvent* event) {
    if (!m_dragging)
        pointerMoved(event->position());
}

void TrackListHeaderView::hoverLeaveEvent(QHoverEvent*) { pointerExited(); }

QSGNode* TrackListHeaderView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    if (!win)
        return old;
    struct Nodes : QSGNode {
        QSGRectangleNode* rule = nullptr;
        QSGRectangleNode* textEdge = nullptr;
        QSGRectangleNode* artistEdge = nullptr;
        std::array<QSGImageNode*, TrackListHeaderView::fieldCount> labels{};
    };
    auto* nodes = static_cast<Nodes*>(old);
    const double H = height(), W = width();
    QQmlEngine* engine = qmlEngine(this);
    Palette* palette = engine ? Palette::of(*engine) : nullptr;
    const QColor accent = Palette::withOpacity(Palette::color(Palette::Role::accent, !palette || palette->dark()), 0.85);
    if (!nodes) {
        nodes = new Nodes;
        nodes->rule = rectangleNode(nodes, {}, QColor::fromRgbF(1, 1, 1, 0.09f));
        for (auto& label : nodes->labels)
            label = imageNode(nodes, {}, {});
        nodes->textEdge = rectangleNode(nodes, {}, accent);
        nodes->artistEdge = rectangleNode(nodes, {}, accent);
    }
    nodes->rule->setRect(QRectF(0, H - 1, W, 1));
    const qreal scale = backingScale();
    const QFont font = TextImage::font(9, QFont::Bold);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const Field& field = m_fields[i];
        if (!field.text || H <= 0) {
            nodes->labels[i]->setRect({});
            continue;
        }
        if (m_restyled)
            setImage(win, nodes->labels[i],
                     TextImage::image(labelText(field), font, labelColour(field), field.text->size(), field.alignment,
                                      scale, 0.7));
        nodes->labels[i]->setRect(*field.text);
    }
    m_restyled = false;
    const auto edge = [&](QSGRectangleNode* node, Grip grip) {
        const auto at = gripPosition(grip, m_columns);
        const double opacity = edgeOpacity(grip);
        node->setColor(Palette::withOpacity(accent, opacity));
        node->setRect(at && opacity > 0 ? QRectF(*at - 0.5, 3, 1, H - 5) : QRectF());
    };
    edge(nodes->textEdge, Grip::text);
    edge(nodes->artistEdge, Grip::artist);
    return nodes;
}

}  // namespace marovelle
