#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "audio/preview/TrackPreviewPlayer.h"
#include "library/model/Job.h"
#include "library/model/JobList.h"
#include "library/playlists/TrackSort.h"
#include "ui/kit/tracktable/TrackColumns.h"
#include "ui/kit/tracktable/TrackDensity.h"
#include "ui/kit/tracktable/TrackListGrip.h"
#include "ui/kit/tracktable/TrackListRow.h"
#include "ui/kit/tracktable/TrackRowAction.h"

class QMimeData;

namespace marovelle {

class DJEngine;
class TrackListController;

// The track list that the DJ and party track browser and the back-to-back views embed: the
// model behind the `TrackTable` view. A screen hands it its inputs on every pass (`apply`);
// the list turns each pass into the smallest change of its rows, follows the DJ engine's
// decks and played tracks and the prelisten player, and reports sorting, shares,
// activation, rating and tag editing back through the inputs' callbacks. One column: each
// row draws itself from `rowAt`, formatted only once it is shown. Main thread.
class TrackListView : public QAbstractTableModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens make their track lists in C++.")
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(double rowHeight READ rowHeight NOTIFY metricsChanged)
    Q_PROPERTY(double rowSpacing READ rowSpacing NOTIFY metricsChanged)
    Q_PROPERTY(bool headerVisible READ headerVisible NOTIFY headerChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectionChanged)
    Q_PROPERTY(int hoveredRow READ hoveredRow NOTIFY hoverChanged)
    Q_PROPERTY(bool liveScrolling READ liveScrolling WRITE setLiveScrolling NOTIFY liveScrollingChanged)

public:
    using Row = TrackListRow;
    using Marks = TrackListMarks;
    using Grip = TrackListGrip;
    using Progress = TrackPreviewPlayer::Progress;

    enum Roles {
        IdRole = Qt::UserRole + 1,
        SelectedRole,
        HoveredRole,
        PreviewingRole,
        FillRole,
        StrokeRole,
        RadiusRole,
        // Only announced: cells read their row themselves.
        ContentRole,
        MarksRole,
        ProgressRole,
    };

    // What a screen hands over on every pass of its view.
    struct Inputs {
        // In display order, as the library shares them: a job shared with the last pass is
        // known unchanged without looking at it.
        JobList jobs;
        TrackListRow::Match match;
        TrackListRow::Note note;
        std::vector<TrackRowAction> actions;
        bool compact = false;
        bool draggable = false;
        DJEngine* engine = nullptr;
        TrackListController* controller = nullptr;
        std::function<void(const Job&)> activate;
        std::function<void(const Job&)> editTags;
        std::function<void(const Job&, std::optional<int>)> rate;
        TrackPreviewPlayer* preview = nullptr;
        TrackDensity::Value density = TrackDensity::comfortable;
        std::optional<TrackSort::Value> sort;  // none hides the header
        bool ascending = true;
        std::function<void(TrackSort::Value)> onSort;
        QSet<TrackDetailColumn::Value> detailColumns;
        double textShare = 0.62;
        double artistShare = 0.38;
        std::function<void(Grip, double)> onShare;
    };

    // The row's background by state: prelisten wins over selection, selection over hover.
    struct RowLook {
        QColor fill;
        QColor stroke;
        double radius = 10;
        bool operator==(const RowLook&) const = default;
    };
    static RowLook rowLook(bool hovered, bool selected, bool previewing);

    explicit TrackListView(QObject* parent = nullptr);
    ~TrackListView() override;

    void apply(Inputs inputs);

    // --- model
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // --- what rows, cells and the header read
    // The row at `index`, formatted when first read; valid until the next call.
    const Row* rowAt(int index) const;
    Marks rowMarks(const QUuid& id) const;
    const TrackColumns& columns() const { return m_columns; }
    TrackDensity::Value density() const { return m_density; }
    bool compact() const { return m_compact; }
    bool draggable() const { return m_draggable; }
    const std::vector<TrackRowAction>& actions() const { return m_actions; }
    std::optional<TrackSort::Value> sort() const { return m_sort; }
    bool ascending() const { return m_ascending; }
    bool hasEngine() const { return !m_engine.isNull(); }
    const QSet<TrackDetailColumn::Value>& detailColumns() const { return m_detailColumns; }
    double textShare() const { return m_textShare; }
    double artistShare() const { return m_artistShare; }
    // The prelisten state the cells show: the local player's, else the remote one's.
    Progress currentProgress() const;
    // Whether prelisten plays elsewhere (a remote prelisten is installed).
    bool remotePreviewing() const;
    std::optional<QUuid> previewedTrack() const;
    const Job* job(const QUuid& id) const;

    double width() const { return m_width; }
    void setWidth(double width);
    double rowHeight() const { return m_rowHeight; }
    double rowSpacing() const { return m_rowSpacing; }
    bool headerVisible() const { return m_sort.has_value(); }

    // --- selection and the controller
    int selectedRow() const { return m_selected; }
    std::optional<Job> selectedJob() const;
    TrackListController* controller() const;
    void setController(TrackListController* controller);
    // The QML table that shows this list: focus goes there.
    Q_INVOKABLE void attachTable(QQuickItem* table);
    // Makes the table the focus item when the list can take focus now.
    bool focusTable();

    // --- interaction
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    Q_INVOKABLE void activateSelection();
    Q_INVOKABLE void doubleClicked(int row);
    Q_INVOKABLE void pressRow(int row);
    Q_INVOKABLE void move(int delta);
    void select(const QUuid& id, bool scroll);
    Q_INVOKABLE void selectRow(int row);
    void flash(const QUuid& id, const QColor& colour);
    // The content offset that brings `row` and one row of margin on each side into view;
    // NaN when it is in view already.
    Q_INVOKABLE double scrollTarget(int row, double visibleY, double visibleHeight, double contentHeight) const;

    int hoveredRow() const { return m_hovered; }
    Q_INVOKABLE void setHoveredRow(int row);
    bool liveScrolling() const { return m_liveScrolling; }
    void setLiveScrolling(bool scrolling);

    // --- prelisten and row buttons
    void startPreview(const QUuid& id, std::optional<double> fraction);
    void stopPreview();
    void performAction(const QString& actionID, const QUuid& id);
    void previewProgressChanged(const Progress& progress);

    // --- header
    void resizeShare(Grip grip, double x);
    void sortRequested(TrackSort::Value key);

    // --- context menu and drag
    Q_INVOKABLE QVariantList menuItems(int row) const;
    Q_INVOKABLE void menuChoose(const QString& action, const QStringList& payload);
    // The drag of a row: a track drag under "app.marovelle.track"; none when the list is not
    // draggable or the row is out of range.
    QMimeData* dragData(int row) const;
    // "♪  " and the title, cut to 46 characters and "…" from 49 on.
    static QString dragLabel(const QString& title);
    static QImage dragImage(const QString& title, qreal scale);
    // Runs the drag of `row` from `source`; copy only.
    Q_INVOKABLE void startDrag(int row, QQuickItem* source);

signals:
    void widthChanged();
    void metricsChanged();
    void headerChanged();
    void columnsChanged();
    // Actions, compact flag or density: cells rebuild their buttons.
    void layoutInputsChanged();
    void selectionChanged();
    void hoverChanged();
    void liveScrollingChanged();
    void scrollRequested(int row, bool animated);
    void bounceRequested(bool down);
    void flashRequested(int row, const QColor& colour);

private:
    void setEngine(DJEngine* engine);
    void setPreview(TrackPreviewPlayer* preview);
    void recomputeColumns();
    // Each row as the list keeps it: the job shared with the library and what the screen
    // said about it on the last pass.
    struct Entry {
        QUuid id;
        JobList::Element job;
        TrackBrowserMatch match = TrackBrowserMatch::none;
        std::optional<QString> note;
    };
    // Whether two entries' rows look alike: same match and note, and the same job or one
    // that formats to the same row.
    bool showsTheSame(const Entry& a, const Entry& b) const;
    void replaceEntries(std::vector<Entry> entries, bool textsChanged);
    // The rows moved: formatted rows and the id index are made anew when next read. Called
    // before the model announces the move, since its views read at once.
    void forgetRows();
    // Id to first row, rebuilt on the first lookup after the rows changed.
    const QHash<QUuid, int>& rowIndex() const;
    void rebuildIndex() const;
    void setSelected(int row);
    void announce(int row, const QList<int>& roles);
    void announce(const QUuid& id, const QList<int>& roles);
    void activate(const Job& job);

    std::vector<Entry> m_entries;
    mutable std::unordered_map<int, Row> m_shown;  // rows read since the last change
    std::vector<TrackDetailColumn::Value> m_details;
    mutable QHash<QUuid, int> m_index;  // first row of each id
    mutable bool m_indexStale = false;
    mutable bool m_duplicates = false;
    QPointer<TrackListController> m_controller;
    QPointer<QQuickItem> m_table;
    QMetaObject::Connection m_windowActivation;

    TrackDensity::Value m_density = TrackDensity::comfortable;
    TrackColumns m_columns;
    QSet<TrackDetailColumn::Value> m_detailColumns;
    double m_textShare = 0.62;
    double m_artistShare = 0.38;
    std::function<void(Grip, double)> m_onShare;
    std::vector<TrackRowAction> m_actions;
    bool m_compact = false;
    bool m_draggable = false;
    std::function<void(const Job&)> m_activate;
    std::function<void(const Job&)> m_editTags;
    std::function<void(const Job&, std::optional<int>)> m_rate;
    std::optional<TrackSort::Value> m_sort;
    bool m_ascending = true;
    std::function<void(TrackSort::Value)> m_onSort;

    QPointer<DJEngine> m_engine;
    std::optional<QUuid> m_loadedA;
    std::optional<QUuid> m_loadedB;
    QSet<QUuid> m_played;
    std::vector<QMetaObject::Connection> m_engineConnections;

    QPointer<TrackPreviewPlayer> m_preview;
    QMetaObject::Connection m_previewConnection;
    std::optional<QUuid> m_previewID;

    double m_width = 0;
    double m_rowHeight = 40;
    double m_rowSpacing = 3;
    int m_selected = -1;
    int m_hovered = -1;
    bool m_liveScrolling = false;
    bool m_applied = false;
};

}  // namespace marovelle
