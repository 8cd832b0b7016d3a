#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include "audio/preview/TrackPreviewPlayer.h"
#include "ui/kit/LayerHostView.h"
#include "ui/kit/tracktable/TrackColumns.h"
#include "ui/kit/tracktable/TrackListRow.h"

class QVariantAnimation;

Q_MOC_INCLUDE("ui/kit/tracktable/TrackListView.h")

namespace marovelle {

class KitServices;
class TrackListView;
class TrackPreviewButton;
class TrackPreviewWaveform;

// The content of one track list row, drawn into a few scene-graph layers: cover thumbnail
// or placeholder, selection bar, match mark, played check, title and artist, note, key
// plate, rating dots, tempo, play time, detail values and the row's buttons, plus the
// prelisten strip and button. It redraws only when its row, marks, layout or selection
// changed, and hands clicks on its buttons and prelisten controls to its list.
class TrackCellView : public LayerHostView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(marovelle::TrackListView* list READ list WRITE setList NOTIFY listChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY toolTipChanged)

public:
    using Progress = TrackPreviewPlayer::Progress;

    // What changed since the last drawing, as the list reports it.
    struct Changes {
        bool layout = false;
        bool row = false;
        bool marks = false;
    };

    explicit TrackCellView(QQuickItem* parent = nullptr);
    ~TrackCellView() override;

    TrackListView* list() const { return m_list; }
    void setList(TrackListView* list);
    int row() const { return m_rowIndex; }
    void setRow(int row);
    QString toolTip() const { return m_toolTip; }

    // Takes the list's current row, marks, actions and geometry; draws only what changed.
    void configure();
    void applyPreview(const Progress& progress);
    void togglePreview();

    // State, for tests.
    const std::optional<TrackListRow>& shownRow() const { return m_row; }
    const TrackListMarks& marks() const { return m_marks; }
    bool selected() const { return m_selected; }
    int drawings() const { return m_drawings; }
    const TrackColumns& columns() const { return m_columns; }
    TrackPreviewWaveform* previewWave() const { return m_wave; }
    TrackPreviewButton* previewButton() const { return m_button; }
    // Whether the row's cover is waited for (it has one that has not arrived).
    bool waitsForCover() const { return m_artworkURL && m_cover.isNull(); }
    // The action whose button lies under a point, if any.
    std::optional<int> buttonAt(const QPointF& point) const;
    // What the row's rating column shows: six dots, the first `rating` filled.
    static QString ratingDots(std::optional<int> rating);
    // The texts of the row's tooltip joined with " · ".
    static QString toolTipText(const TrackListRow& row);
    // The prelisten button's symbol for a state.
    static QString previewSymbol(const Progress& progress, bool remote);

signals:
    void listChanged();
    void rowChanged();
    void toolTipChanged();

protected:
    void componentComplete() override;
    void layout() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void placeChildren();
    void loadCover();
    QImage renderContent(qreal scale) const;
    void setAccent(double opacity);

    QPointer<TrackListView> m_list;
    KitServices* m_services = nullptr;
    int m_rowIndex = -1;
    std::optional<TrackListRow> m_row;
    TrackListMarks m_marks;
    std::vector<QString> m_actionIDs;
    bool m_compact = false;
    TrackDensity::Value m_density = TrackDensity::comfortable;
    TrackColumns m_columns;
    bool m_selected = false;
    Progress m_previewState;
    bool m_previewConfigured = false;
    std::optional<QUrl> m_artworkURL;
    QImage m_cover;
    double m_coverOpacity = 1;
    double m_accent = 0;
    bool m_dirty = true;
    int m_drawings = 0;
    QString m_toolTip;
    TrackPreviewWaveform* m_wave = nullptr;
    TrackPreviewButton* m_button = nullptr;
    QVariantAnimation* m_accentAnimation = nullptr;
    QVariantAnimation* m_coverAnimation = nullptr;
    std::vector<QMetaObject::Connection> m_listConnections;
};

}  // namespace marovelle
