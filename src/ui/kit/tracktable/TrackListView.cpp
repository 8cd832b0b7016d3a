#include "ui/kit/tracktable/TrackListView.h"

#include <QDrag>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <cmath>
#include <limits>

#include "audio/deck/DJDeck.h"
#include "audio/engine/DJEngine.h"
#include "audio/engine/DJSession.h"
#include "library/playlists/TrackDrag.h"
#include "ui/kit/LayerHostView.h"
#include "ui/kit/TextImage.h"
#include "ui/kit/tracktable/TrackListController.h"
#include "ui/kit/tracktable/TrackListDiff.h"
#include "ui/kit/tracktable/TrackListMenu.h"

namespace marovelle {

namespace {

// The desktop's teal and indigo accents.
const QColor teal = QColor::fromRgbF(0.25f, 0.78f, 0.88f);
const QColor indigo = QColor::fromRgbF(0.37f, 0.36f, 0.90f);

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

template <typename Entries>
std::vector<QUuid> idsOf(const Entries& entries) {
    std::vector<QUuid> ids;
    ids.reserve(entries.size());
    for (const auto& entry : entries)
        ids.push_back(entry.id);
    return ids;
}

std::vector<QString> actionIDs(const std::vector<TrackRowAction>& actions) {
    std::vector<QString> ids;
    for (const auto& a : actions)
        ids.push_back(a.id);
    return ids;
}

}  // namespace

TrackListView::RowLook TrackListView::rowLook(bool hovered, bool selected, bool previewing) {
    const QColor tint = previewing ? teal : indigo;
    RowLook look;
    if (!selected && !previewing) {
        look.fill = QColor::fromRgbF(1, 1, 1, hovered ? 0.075f : 0.025f);
        look.stroke = QColor::fromRgbF(1, 1, 1, hovered ? 0.09f : 0.0f);
    } else {
        look.fill = alpha(tint, previewing ? 0.18 : 0.24);
        look.stroke = alpha(tint, 0.48);
    }
    look.radius = previewing ? 12 : 10;
    return look;
}

TrackListView::TrackListView(QObject* parent) : QAbstractTableModel(parent) {}

TrackListView::~TrackListView() {
    for (const auto& c : m_engineConnections)
        disconnect(c);
    disconnect(m_previewConnection);
}

// --- applying the inputs

void TrackListView::apply(Inputs in) {
    if (in.controller)
        in.controller->setList(this);

    // What each row needs at once: its job, shared with the library, and what the screen says
    // about it now. The texts are formatted when a row is first shown.
    std::vector<Entry> entries;
    entries.reserve(in.jobs.size());
    for (size_t i = 0; i < in.jobs.size(); ++i) {
        const Job& job = in.jobs[i];
        Entry& entry = entries.emplace_back();
        entry.id = job.id;
        entry.job = in.jobs.element(i);
        entry.match = in.match ? in.match(job) : TrackBrowserMatch::none;
        if (in.note)
            entry.note = in.note(job);
    }
    const bool textsChanged = in.detailColumns != m_detailColumns;

    const bool actionsChanged = actionIDs(in.actions) != actionIDs(m_actions);
    // The other layout inputs (shares, detail columns) reach the cells as new columns.
    const bool buttonsChanged = in.compact != m_compact || actionsChanged || in.density != m_density;

    m_actions = std::move(in.actions);
    m_compact = in.compact;
    m_draggable = in.draggable;
    m_activate = std::move(in.activate);
    m_editTags = std::move(in.editTags);
    m_rate = std::move(in.rate);
    m_density = in.density;
    m_detailColumns = in.detailColumns;
    m_details = Row::requested(m_detailColumns);
    m_textShare = in.textShare;
    m_artistShare = in.artistShare;
    m_onShare = std::move(in.onShare);

    setEngine(in.engine);
    setPreview(in.preview);

    const double height = m_density == TrackDensity::comfortable && m_compact ? 46
                          : m_density == TrackDensity::comfortable            ? 38
                          : m_density == TrackDensity::tight                  ? 30
                                                                              : 24;
    const double spacing = m_density == TrackDensity::comfortable ? 3 : m_density == TrackDensity::tight ? 2 : 1;
    if (height != m_rowHeight || spacing != m_rowSpacing) {
        m_rowHeight = height;
        m_rowSpacing = spacing;
        emit metricsChanged();
    }

    m_onSort = std::move(in.onSort);
    const bool headerWasVisible = headerVisible();
    if (in.sort != m_sort || in.ascending != m_ascending) {
        m_sort = in.sort;
        m_ascending = in.ascending;
        emit headerChanged();
    } else if (headerWasVisible != headerVisible()) {
        emit headerChanged();
    }

    if (buttonsChanged && m_applied)
        emit layoutInputsChanged();
    m_applied = true;

    replaceEntries(std::move(entries), textsChanged);
    recomputeColumns();
}

bool TrackListView::showsTheSame(const Entry& a, const Entry& b) const {
    if (a.match != b.match || a.note != b.note)
        return false;
    // Another element may still show the same: a change the row does not show.
    return a.job == b.job || Row::make(*a.job, {}, {}, m_details) == Row::make(*b.job, {}, {}, m_details);
}

void TrackListView::replaceEntries(std::vector<Entry> entries, bool textsChanged) {
    const std::vector<QUuid> before = idsOf(m_entries);
    const std::vector<QUuid> after = idsOf(entries);
    const std::optional<QUuid> selectedID =
        m_selected >= 0 && m_selected < int(m_entries.size()) ? std::optional(m_entries[size_t(m_selected)].id)
                                                              : std::nullopt;
    // Runs of rows for which `changed(i)` holds, announced as ranges.
    const auto announceRuns = [this](const auto& changed) {
        for (int i = 0; i < int(m_entries.size());) {
            if (!changed(i)) {
                ++i;
                continue;
            }
            const int first = i;
            while (i < int(m_entries.size()) && changed(i))
                ++i;
            emit dataChanged(index(first, 0), index(i - 1, 0), {ContentRole});
        }
    };

    if (before == after) {
        // Same tracks in the same order: only changed contents, as ranges.
        std::vector<Entry> old = std::exchange(m_entries, std::move(entries));
        m_shown.clear();
        announceRuns([&](int i) { return textsChanged || !showsTheSame(m_entries[size_t(i)], old[size_t(i)]); });
        return;
    }

    const TrackListDiff diff = TrackListDiff::between(before, after);
    const int hovered = m_hovered;
    const int selected = m_selected;
    m_hovered = -1;
    m_shown.clear();

    if (diff.reset) {
        beginResetModel();
        m_entries = std::move(entries);
        forgetRows();
        endResetModel();
    } else {
        // Which kept rows changed, by their new index, read before the steps move the old rows
        // (ids are unique here, or the diff would reset).
        std::vector<char> changed(entries.size(), 0);
        if (!m_entries.empty()) {
            const QHash<QUuid, int>& was = rowIndex();
            for (size_t i = 0; i < entries.size(); ++i) {
                const auto it = was.constFind(entries[i].id);
                changed[i] = it != was.constEnd() && (textsChanged || !showsTheSame(m_entries[size_t(*it)], entries[i]));
            }
        }
        for (const TrackListDiff::Step& step : diff.steps) {
            switch (step.kind) {
            case TrackListDiff::Kind::remove:
                beginRemoveRows({}, step.first, step.last);
                m_entries.erase(m_entries.begin() + step.first, m_entries.begin() + step.last + 1);
                forgetRows();
                endRemoveRows();
                break;
            case TrackListDiff::Kind::move:
                beginMoveRows({}, step.first, step.last, {}, step.destination);
                std::rotate(m_entries.begin() + step.destination, m_entries.begin() + step.first,
                            m_entries.begin() + step.last + 1);
                forgetRows();
                endMoveRows();
                break;
            case TrackListDiff::Kind::insert:
                beginInsertRows({}, step.first, step.last);
                m_entries.insert(m_entries.begin() + step.first, std::make_move_iterator(entries.begin() + step.first),
                                 std::make_move_iterator(entries.begin() + step.last + 1));
                forgetRows();
                endInsertRows();
                break;
            }
        }
        // The kept rows take their new contents.
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (changed[i])
                m_entries[i] = std::move(entries[i]);
        m_shown.clear();
        announceRuns([&](int i) { return changed[size_t(i)] != 0; });
    }
    if (hovered != -1)
        emit hoverChanged();
    // The selected track stays selected at its new place, without scrolling.
    const int now = selectedID ? rowIndex().value(*selectedID, -1) : -1;
    if (diff.reset) {
        // The reset has every row read afresh.
        m_selected = now;
        emit selectionChanged();
        return;
    }
    if (now == selected)
        return;
    m_selected = -1;
    if (selected >= 0)
        announce(selected, {SelectedRole, FillRole, StrokeRole, RadiusRole});
    if (now >= 0)
        setSelected(now);
    else
        emit selectionChanged();
}

void TrackListView::forgetRows() {
    m_shown.clear();
    m_indexStale = true;
}

const QHash<QUuid, int>& TrackListView::rowIndex() const {
    if (m_indexStale)
        rebuildIndex();
    return m_index;
}

void TrackListView::rebuildIndex() const {
    m_indexStale = false;
    m_index.clear();
    m_index.reserve(qsizetype(m_entries.size()));
    m_duplicates = false;
    for (int i = 0; i < int(m_entries.size()); ++i) {
        const auto it = m_index.constFind(m_entries[size_t(i)].id);
        if (it == m_index.constEnd())
            m_index.insert(m_entries[size_t(i)].id, i);
        else
            m_duplicates = true;
    }
}

void TrackListView::recomputeColumns() {
    TrackColumns::Inputs in;
    in.width = m_width;
    in.density = m_density;
    in.actions = &m_actions;
    in.engine = hasEngine();
    in.compact = m_compact;
    in.textShare = m_textShare;
    in.artistShare = m_artistShare;
    in.detailColumns = m_detailColumns;
    for (const Entry& entry : m_entries) {
        in.anyNote = in.anyNote || entry.note.has_value();
        in.anyRating = in.anyRating || Row::rated(*entry.job);
        in.anyKey = in.anyKey || Row::keyed(*entry.job);
        if (in.anyNote && in.anyRating && in.anyKey)
            break;
    }
    const TrackColumns computed = TrackColumns::compute(in);
    if (computed == m_columns)
        return;
    m_columns = computed;
    emit columnsChanged();
}

void TrackListView::setWidth(double width) {
    if (width == m_width)
        return;
    m_width = width;
    emit widthChanged();
    recomputeColumns();
}

// --- model

int TrackListView::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

int TrackListView::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant TrackListView::data(const QModelIndex& index, int role) const {
    const Row* row = rowAt(index.row());
    if (!row)
        return {};
    const bool selected = index.row() == m_selected;
    const bool hovered = index.row() == m_hovered;
    const bool previewing = previewedTrack() == row->id;
    switch (role) {
    case Qt::DisplayRole: return row->title;
    case IdRole: return row->id;
    case SelectedRole: return selected;
    case HoveredRole: return hovered;
    case PreviewingRole: return previewing;
    case FillRole: return rowLook(hovered, selected, previewing).fill;
    case StrokeRole: return rowLook(hovered, selected, previewing).stroke;
    case RadiusRole: return rowLook(hovered, selected, previewing).radius;
    default: return {};
    }
}

QHash<int, QByteArray> TrackListView::roleNames() const {
    return {{Qt::DisplayRole, "display"},     {IdRole, "trackId"},       {SelectedRole, "selected"},
            {HoveredRole, "hovered"},         {PreviewingRole, "previewing"}, {FillRole, "fill"},
            {StrokeRole, "stroke"},           {RadiusRole, "radius"},    {ContentRole, "content"},
            {MarksRole, "marks"},             {ProgressRole, "progress"}};
}

const TrackListView::Row* TrackListView::rowAt(int i) const {
    if (i < 0 || i >= int(m_entries.size()))
        return nullptr;
    if (const auto it = m_shown.find(i); it != m_shown.end())
        return &it->second;
    // Rows read while scrolling through a long list are formatted anew once many piled up.
    if (m_shown.size() >= 2048)
        m_shown.clear();
    const Entry& entry = m_entries[size_t(i)];
    Row row = Row::make(*entry.job, {}, {}, m_details);
    row.match = entry.match;
    row.note = entry.note;
    return &m_shown.emplace(i, std::move(row)).first->second;
}

TrackListView::Marks TrackListView::rowMarks(const QUuid& id) const {
    return {m_loadedA == id, m_loadedB == id, m_played.contains(id)};
}

const Job* TrackListView::job(const QUuid& id) const {
    // Jobs and rows share their order: the first row of an id is its first job.
    const int i = rowIndex().value(id, -1);
    return i >= 0 ? m_entries[size_t(i)].job.get() : nullptr;
}

void TrackListView::announce(int row, const QList<int>& roles) {
    if (row >= 0 && row < int(m_entries.size()))
        emit dataChanged(index(row, 0), index(row, 0), roles);
}

void TrackListView::announce(const QUuid& id, const QList<int>& roles) {
    const auto it = rowIndex().constFind(id);
    if (it == rowIndex().constEnd())
        return;
    if (!m_duplicates) {
        announce(*it, roles);
        return;
    }
    // Every row of the id: repeated tracks show the same state.
    for (int i = *it; i < int(m_entries.size()); ++i)
        if (m_entries[size_t(i)].id == id)
            announce(i, roles);
}

// --- engine and prelisten

void TrackListView::setEngine(DJEngine* engine) {
    if (engine == m_engine.data() && (engine || m_engineConnections.empty()))
        return;
    for (const auto& c : m_engineConnections)
        disconnect(c);
    m_engineConnections.clear();
    m_engine = engine;
    if (!engine)
        return;  // the marks keep their last values
    const auto follow = [this](DJDeck* deck, std::optional<QUuid>& loaded) {
        const auto update = [this, deck, &loaded] {
            const std::optional<QUuid> id = deck->track() ? std::optional(deck->track()->id) : std::nullopt;
            if (id == loaded)
                return;
            const std::optional<QUuid> was = std::exchange(loaded, id);
            if (was)
                announce(*was, {MarksRole});
            if (id)
                announce(*id, {MarksRole});
        };
        m_engineConnections.push_back(connect(deck, &DJDeck::changed, this, update));
        update();
    };
    follow(engine->deckA(), m_loadedA);
    follow(engine->deckB(), m_loadedB);
    DJSession* session = engine->session();
    const auto played = [this, session] {
        const QSet<QUuid> now = session->played();
        if (now == m_played)
            return;
        const QSet<QUuid> was = std::exchange(m_played, now);
        for (const QUuid& id : now)
            if (!was.contains(id))
                announce(id, {MarksRole});
        for (const QUuid& id : was)
            if (!now.contains(id))
                announce(id, {MarksRole});
        recomputeColumns();
    };
    m_engineConnections.push_back(connect(session, &DJSession::playedChanged, this, played));
    played();
    recomputeColumns();
}

void TrackListView::setPreview(TrackPreviewPlayer* preview) {
    if (preview == m_preview.data())
        return;
    disconnect(m_previewConnection);
    m_preview = preview;
    if (preview)
        m_previewConnection = connect(preview, &TrackPreviewPlayer::progressed, this,
                                      &TrackListView::previewProgressChanged);
}

TrackListView::Progress TrackListView::currentProgress() const {
    if (m_preview)
        return m_preview->position();
    if (m_controller)
        return m_controller->remotePreviewProgress;
    return {};
}

bool TrackListView::remotePreviewing() const { return m_controller && m_controller->remotePreview; }

std::optional<QUuid> TrackListView::previewedTrack() const {
    if (m_preview && m_preview->trackID())
        return m_preview->trackID();
    if (m_controller)
        return m_controller->remotePreviewProgress.id;
    return std::nullopt;
}

void TrackListView::previewProgressChanged(const Progress& progress) {
    // Only the rows of the previous and the current prelisten track.
    const std::optional<QUuid> was = std::exchange(m_previewID, progress.id);
    if (was)
        announce(*was, {ProgressRole, PreviewingRole, FillRole, StrokeRole, RadiusRole});
    if (progress.id && progress.id != was)
        announce(*progress.id, {ProgressRole, PreviewingRole, FillRole, StrokeRole, RadiusRole});
}

void TrackListView::startPreview(const QUuid& id, std::optional<double> fraction) {
    const Job* track = job(id);
    if (!track)
        return;
    if (remotePreviewing()) {
        if (rowIndex().contains(id))
            setSelected(rowIndex().value(id));
        m_controller->remotePreview(*track, fraction);
        return;
    }
    if (!m_preview)
        return;
    if (fraction)
        m_preview->start(*track, *fraction);
    else
        m_preview->toggle(*track);
}

void TrackListView::stopPreview() {
    if (m_controller && m_controller->remoteStopPreview)
        m_controller->remoteStopPreview();
    else if (m_preview)
        m_preview->stop();
}

void TrackListView::performAction(const QString& actionID, const QUuid& id) {
    const Job* track = job(id);
    const auto action = std::ranges::find(m_actions, actionID, &TrackRowAction::id);
    if (!track || action == m_actions.end())
        return;
    setSelected(rowIndex().value(id));
    if (action->perform)
        action->perform(*track);
}

// --- selection, focus and keys

void TrackListView::setSelected(int row) {
    if (row < -1 || row >= int(m_entries.size()))
        row = -1;
    if (row == m_selected) {
        return;
    }
    const int was = std::exchange(m_selected, row);
    const QList<int> roles{SelectedRole, FillRole, StrokeRole, RadiusRole};
    announce(was, roles);
    announce(row, roles);
    emit selectionChanged();
}

std::optional<Job> TrackListView::selectedJob() const {
    const Row* row = rowAt(m_selected);
    if (!row)
        return std::nullopt;
    const Job* track = job(row->id);
    return track ? std::optional(*track) : std::nullopt;
}

TrackListController* TrackListView::controller() const { return m_controller; }

void TrackListView::setController(TrackListController* controller) {
    if (m_controller == controller)
        return;
    m_controller = controller;
    if (controller && controller->list() != this)
        controller->setList(this);
}

void TrackListView::attachTable(QQuickItem* table) {
    m_table = table;
    if (!table)
        return;
    // A pending focus request is retried whenever the table can take focus afresh.
    const auto retry = [this] {
        if (m_controller)
            m_controller->flushFocus();
    };
    const auto follow = [this, retry](QQuickWindow* window) {
        disconnect(m_windowActivation);
        if (window)
            m_windowActivation = connect(window, &QWindow::activeChanged, this, retry);
        retry();
    };
    connect(table, &QQuickItem::windowChanged, this, follow);
    connect(table, &QQuickItem::visibleChanged, this, retry);
    connect(table, &QQuickItem::heightChanged, this, retry);
    follow(table->window());
}

bool TrackListView::focusTable() {
    QQuickItem* table = m_table;
    if (!table || !table->window())
        return false;
    QQuickWindow* window = table->window();
    if (!window->isActive() || QGuiApplication::modalWindow() || !table->isVisible() || table->height() <= 1)
        return false;
    table->forceActiveFocus(Qt::OtherFocusReason);
    return table->hasActiveFocus();
}

bool TrackListView::handleKey(int key, int modifiers) {
    const int plain = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && !(modifiers & plain)) {
        move(key == Qt::Key_Down ? 1 : -1);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        activateSelection();
        return true;
    }
    return false;
}

void TrackListView::activate(const Job& track) {
    if (m_activate)
        m_activate(track);
    else if (!m_actions.empty() && m_actions.front().perform)
        m_actions.front().perform(track);
}

void TrackListView::activateSelection() {
    if (const auto track = selectedJob())
        activate(*track);
}

void TrackListView::doubleClicked(int row) {
    const Row* r = rowAt(row);
    if (!r)
        return;
    if (const Job* track = job(r->id))
        activate(*track);
}

void TrackListView::pressRow(int row) { setSelected(rowAt(row) ? row : -1); }

void TrackListView::selectRow(int row) {
    if (rowAt(row))
        setSelected(row);
}

void TrackListView::move(int delta) {
    const int count = int(m_entries.size());
    if (count == 0)
        return;
    int target;
    if (m_selected >= 0 && m_selected < count) {
        target = std::clamp(m_selected + delta, 0, count - 1);
        if (target == m_selected) {
            emit bounceRequested(delta >= 1);
            return;
        }
    } else {
        target = delta < 0 ? count - 1 : 0;
    }
    setSelected(target);
    emit scrollRequested(target, true);
}

void TrackListView::select(const QUuid& id, bool scroll) {
    const auto it = rowIndex().constFind(id);
    if (it == rowIndex().constEnd())
        return;
    setSelected(*it);
    if (scroll)
        emit scrollRequested(*it, true);
}

void TrackListView::flash(const QUuid& id, const QColor& colour) {
    const auto it = rowIndex().constFind(id);
    if (it != rowIndex().constEnd())
        emit flashRequested(*it, colour);
}

double TrackListView::scrollTarget(int row, double visibleY, double visibleHeight, double contentHeight) const {
    const double pitch = m_rowHeight + m_rowSpacing;
    const double rowTop = row * pitch;
    const double rowBottom = rowTop + m_rowHeight;
    const double margin = pitch;
    double target;
    if (rowTop - margin < visibleY)
        target = rowTop - margin;
    else if (rowBottom + margin > visibleY + visibleHeight)
        target = rowBottom + margin - visibleHeight;
    else
        return std::numeric_limits<double>::quiet_NaN();
    return std::max(std::min(target, std::max(contentHeight - visibleHeight, 0.0)), 0.0);
}

void TrackListView::setHoveredRow(int row) {
    // The pointer's moves count only outside a live scroll; leaving always does.
    if (m_liveScrolling && row >= 0)
        return;
    if (!rowAt(row))
        row = -1;
    if (row == m_hovered)
        return;
    const int was = std::exchange(m_hovered, row);
    const QList<int> roles{HoveredRole, FillRole, StrokeRole};
    announce(was, roles);
    announce(row, roles);
    emit hoverChanged();
}

void TrackListView::setLiveScrolling(bool scrolling) {
    if (scrolling == m_liveScrolling)
        return;
    if (scrolling)
        setHoveredRow(-1);
    m_liveScrolling = scrolling;
    emit liveScrollingChanged();
}

// --- header

void TrackListView::resizeShare(Grip grip, double x) {
    const TrackColumns& c = m_columns;
    double share;
    if (grip == Grip::text) {
        if (!(c.contentWidth > 1))
            return;
        share = std::min(std::max((x - c.contentX + 5) / c.contentWidth, 0.28), c.textShareLimit);
        if (std::abs(share - m_textShare) <= 0.0005)
            return;
        m_textShare = share;
    } else {
        const double span = c.titleWidth + 12 + c.artistWidth;
        if (!(c.artistWidth > 0) || !(span > 1))
            return;
        share = std::clamp((c.titleX + span - 6 - x) / span, 0.15, 0.7);
        if (std::abs(share - m_artistShare) <= 0.0005)
            return;
        m_artistShare = share;
    }
    if (m_onShare)
        m_onShare(grip, share);
    recomputeColumns();
}

void TrackListView::sortRequested(TrackSort::Value key) {
    if (m_onSort)
        m_onSort(key);
}

// --- menu and drag

QVariantList TrackListView::menuItems(int row) const {
    const Row* r = rowAt(row);
    if (!r)
        return {};
    TrackListMenu::Inputs in;
    in.id = r->id;
    in.job = job(r->id);
    in.preview = !m_preview.isNull();
    in.remotePreview = remotePreviewing();
    in.activate = bool(m_activate);
    in.engine = hasEngine();
    in.actions = &m_actions;
    in.rate = bool(m_rate);
    in.editTags = bool(m_editTags);
    return TrackListMenu::toVariant(TrackListMenu::build(in));
}

void TrackListView::menuChoose(const QString& action, const QStringList& payload) {
    if (action == u"preview" || action == u"activate" || action == u"editTags") {
        if (payload.size() != 1)
            return;
        const QUuid id(payload.front());
        if (id.isNull())
            return;
        if (action == u"preview") {
            startPreview(id, std::nullopt);
            return;
        }
        const Job* track = job(id);
        if (!track)
            return;
        const Job copy = *track;
        if (action == u"activate" && m_activate)
            m_activate(copy);
        else if (action == u"editTags" && m_editTags)
            m_editTags(copy);
        return;
    }
    if (payload.size() != 2)
        return;
    const QUuid id(payload[1]);
    if (id.isNull())
        return;
    if (action == u"action") {
        performAction(payload[0], id);
    } else if (action == u"rate") {
        const Job* track = job(id);
        const auto number = TrackListMenu::parseRating(payload[0]);
        if (!track || !number || !m_rate)
            return;
        const Job copy = *track;
        m_rate(copy, *number >= 1 && *number <= 6 ? std::optional(*number) : std::nullopt);
    }
}

QMimeData* TrackListView::dragData(int row) const {
    const Row* r = rowAt(row);
    if (!m_draggable || !r)
        return nullptr;
    auto* data = new QMimeData;
    data->setData(TrackDrag::contentType(), TrackDrag{r->id, std::nullopt}.encoded());
    return data;
}

QString TrackListView::dragLabel(const QString& title) {
    QString shown = title;
    if (title.size() >= 49)
        shown = title.left(46) + QStringLiteral("…");
    return QStringLiteral("♪  ") + shown;
}

QImage TrackListView::dragImage(const QString& title, qreal scale) {
    const QFont font = TextImage::font(12, QFont::DemiBold);
    const QString label = dragLabel(title);
    const QFontMetricsF metrics(font);
    const QSizeF size(std::ceil(metrics.horizontalAdvance(label)) + 24, 28);
    QImage image = LayerHostView::canvas(size, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), 9, 9);
    p.fillPath(shape, QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.94f));
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.16f), 1));
    p.drawPath(shape);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QPointF(12, (28 - metrics.height()) / 2 + metrics.ascent()), label);
    return image;
}

void TrackListView::startDrag(int row, QQuickItem* source) {
    QMimeData* data = dragData(row);
    if (!data || !source)
        return;
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    const qreal scale = source->window() ? source->window()->effectiveDevicePixelRatio() : 1;
    const QImage image = dragImage(m_entries[size_t(row)].job->title, scale);
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(QPoint(-12, int(image.height() / scale / 2)));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace marovelle
