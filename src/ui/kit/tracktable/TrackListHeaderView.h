#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

#include "library/playlists/TrackSort.h"
#include "ui/kit/LayerHostView.h"
#include "ui/kit/tracktable/TrackColumns.h"
#include "ui/kit/tracktable/TrackListGrip.h"

Q_MOC_INCLUDE("ui/kit/tracktable/TrackListView.h")

namespace marovelle {

class TrackListView;

// The 20-point strip above the track list's rows: one small upper-case label per visible
// column, the sort column in the accent colour with its arrow, and two resize grips. A
// click on a label asks the list to sort, a drag on a grip reports the edge's new place;
// the header decides nothing itself. All positions come from the list's columns.
class TrackListHeaderView : public LayerHostView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(marovelle::TrackListView* list READ list WRITE setList NOTIFY listChanged)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY toolTipChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName CONSTANT)

public:
    using Grip = TrackListGrip;
    static constexpr int fieldCount = 11;

    struct Field {
        TrackSort::Value sort;
        QString label;
        Qt::Alignment alignment;
        std::optional<QRectF> text;  // none while hidden
        QRectF hit;                  // empty while hidden
    };

    explicit TrackListHeaderView(QQuickItem* parent = nullptr);

    TrackListView* list() const { return m_list; }
    void setList(TrackListView* list);
    QString toolTip() const { return m_toolTip; }
    QString accessibleName() const;

    // The fields laid out for `columns` (in field order: title, artist, key, bpm, rating,
    // duration, album, genre, added, plays, loudness).
    static std::array<Field, fieldCount> layoutFields(const TrackColumns& columns);
    // Where a grip stands, when it exists.
    static std::optional<double> gripPosition(Grip grip, const TrackColumns& columns);
    // The grip within 5 points of x; the artist grip wins where both are near.
    static std::optional<Grip> gripAt(double x, const TrackColumns& columns);
    // A label's text and colour as the restyle draws it.
    QString labelText(const Field& field) const;
    QColor labelColour(const Field& field) const;
    double edgeOpacity(Grip grip) const;

    const std::array<Field, fieldCount>& fields() const { return m_fields; }
    std::optional<TrackSort::Value> hovered() const { return m_hovered; }
    std::optional<Grip> hoveredGrip() const { return m_hoveredGrip; }
    std::optional<Grip> dragging() const { return m_dragging; }
    int restyles() const { return m_restyles; }

    // The pointer, in header coordinates (the mouse handlers and tests call these).
    void pointerPressed(const QPointF& point);
    void pointerDragged(double x);
    void pointerReleased();
    void pointerMoved(const QPointF& point);
    void pointerExited();

signals:
    void listChanged();
    void toolTipChanged();

protected:
    void layout() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;

private:
    void restyle();
    void setToolTip(const QString& tip);

    QPointer<TrackListView> m_list;
    TrackColumns m_columns;
    std::array<Field, fieldCount> m_fields;
    std::optional<TrackSort::Value> m_hovered;
    std::optional<Grip> m_hoveredGrip;
    std::optional<Grip> m_dragging;
    double m_dragStart = 0;
    double m_edgeStart = 0;
    QString m_toolTip;
    int m_restyles = 0;
    bool m_restyled = true;
};

}  // namespace marovelle
