#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace marovelle {

// The multi-selection of rows in the library's track lists. Main thread only; `ids` is
// published only when it really changes.
class LibrarySelection : public QObject {
    Q_OBJECT

public:
    explicit LibrarySelection(QObject* parent = nullptr);

    const QSet<QUuid>& ids() const { return m_ids; }
    std::vector<QUuid> visibleDragIDs;
    // The shown rows in display order, kept up to date by the list.
    std::vector<QUuid> visibleIDs;
    std::optional<QUuid> anchor;

    // The table showing the rows, held weakly; `focus` makes it take the keyboard and
    // answers false when it has no window or its window refuses.
    void setTable(QObject* table, std::function<bool()> focus);

    // Shift: range from the anchor (or the first selected shown row); Control (the
    // command key here): toggle, or add the range.
    void click(const QUuid& id, Qt::KeyboardModifiers modifiers);
    // The table's own selection changed: store it, anchored at its first shown row.
    void replace(const QSet<QUuid>& ids);
    void setIDs(const QSet<QUuid>& ids) { replace(ids); }
    void select(const std::optional<QUuid>& id);
    void clear();
    // Keeps only the rows still shown.
    void keepOnly(const std::vector<QUuid>& ids);
    void keepVisible(const std::vector<QUuid>& visible) { keepOnly(visible); }
    bool focusTable(const std::optional<QUuid>& id);

    // The row to select after `removed` left the shown list: the next one below the last
    // removed, else the nearest above.
    static std::optional<QUuid> successor(const QSet<QUuid>& removed, const std::vector<QUuid>& shown);
    // The dragged rows: the row alone when it is not selected, else the selected ones in `ordered`'s order.
    static std::vector<QUuid> dragIDs(const QUuid& row, const QSet<QUuid>& selected, const std::vector<QUuid>& ordered);

signals:
    void idsChanged();

private:
    void publish(const QSet<QUuid>& ids);
    bool focusTableView();
    qsizetype visibleIndex(const QUuid& id) const;

    QSet<QUuid> m_ids;
    QPointer<QObject> m_table;
    std::function<bool()> m_focus;
};

}  // namespace marovelle
