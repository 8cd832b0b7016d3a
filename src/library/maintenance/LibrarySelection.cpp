#include "library/maintenance/LibrarySelection.h"

#include <algorithm>

namespace marovelle {

LibrarySelection::LibrarySelection(QObject* parent) : QObject(parent) {}

void LibrarySelection::setTable(QObject* table, std::function<bool()> focus) {
    m_table = table;
    m_focus = std::move(focus);
}

void LibrarySelection::publish(const QSet<QUuid>& ids) {
    if (ids == m_ids)
        return;
    m_ids = ids;
    emit idsChanged();
}

qsizetype LibrarySelection::visibleIndex(const QUuid& id) const {
    const auto it = std::find(visibleIDs.begin(), visibleIDs.end(), id);
    return it == visibleIDs.end() ? -1 : qsizetype(it - visibleIDs.begin());
}

bool LibrarySelection::focusTableView() {
    return m_table && m_focus && m_focus();
}

void LibrarySelection::click(const QUuid& id, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    bool done = false;
    if (shift) {
        std::optional<QUuid> start = anchor;
        if (!start) {
            const auto it = std::find_if(visibleIDs.begin(), visibleIDs.end(),
                                         [&](const QUuid& v) { return m_ids.contains(v); });
            if (it != visibleIDs.end())
                start = *it;
        }
        const qsizetype from = start ? visibleIndex(*start) : -1;
        const qsizetype to = visibleIndex(id);
        if (from >= 0 && to >= 0) {
            QSet<QUuid> range;
            for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
                range.insert(visibleIDs[size_t(i)]);
            publish(command ? m_ids + range : range);
            done = true;
        }
    }
    if (!done) {
        if (command) {
            QSet<QUuid> ids = m_ids;
            if (ids.contains(id))
                ids.remove(id);
            else
                ids.insert(id);
            publish(ids);
        } else {
            publish({id});
        }
        anchor = id;
    }
    focusTableView();
}

void LibrarySelection::replace(const QSet<QUuid>& ids) {
    if (ids == m_ids)
        return;
    publish(ids);
    anchor.reset();
    for (const QUuid& v : visibleIDs) {
        if (ids.contains(v)) {
            anchor = v;
            break;
        }
    }
}

void LibrarySelection::select(const std::optional<QUuid>& id) {
    anchor = id;
    publish(id ? QSet<QUuid>{*id} : QSet<QUuid>{});
}

void LibrarySelection::clear() {
    anchor.reset();
    if (!m_ids.isEmpty())
        publish({});
}

void LibrarySelection::keepOnly(const std::vector<QUuid>& ids) {
    if (m_ids.isEmpty())
        return;
    const QSet<QUuid> kept(ids.begin(), ids.end());
    if (anchor && !kept.contains(*anchor))
        anchor.reset();
    publish(m_ids & kept);
}

bool LibrarySelection::focusTable(const std::optional<QUuid>& id) {
    if (!focusTableView())
        return false;
    if (m_ids.isEmpty() && id)
        publish({*id});
    return true;
}

std::optional<QUuid> LibrarySelection::successor(const QSet<QUuid>& removed, const std::vector<QUuid>& shown) {
    qsizetype last = -1;
    for (qsizetype i = 0; i < qsizetype(shown.size()); ++i) {
        if (removed.contains(shown[size_t(i)]))
            last = i;
    }
    if (last < 0)
        return std::nullopt;
    for (qsizetype i = last + 1; i < qsizetype(shown.size()); ++i) {
        if (!removed.contains(shown[size_t(i)]))
            return shown[size_t(i)];
    }
    for (qsizetype i = last - 1; i >= 0; --i) {
        if (!removed.contains(shown[size_t(i)]))
            return shown[size_t(i)];
    }
    return std::nullopt;
}

std::vector<QUuid> LibrarySelection::dragIDs(const QUuid& row, const QSet<QUuid>& selected,
                                             const std::vector<QUuid>& ordered) {
    if (!selected.contains(row))
        return {row};
    std::vector<QUuid> out;
    for (const QUuid& id : ordered) {
        if (selected.contains(id))
            out.push_back(id);
    }
    return out;
}

}  // namespace marovelle
