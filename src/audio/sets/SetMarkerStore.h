#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

#include "audio/sets/GuardedJsonFile.h"
#include "audio/sets/SetMarker.h"

namespace marovelle {

// The markers of all recordings, in the order they were added, in "set-markers.json".
// Main thread; each change is written at once and write failures are dropped.
class SetMarkerStore : public QObject {
    Q_OBJECT
public:
    explicit SetMarkerStore(const QString& file, QObject* parent = nullptr);

    const std::vector<SetMarker>& markers() const { return m_markers; }
    const QString& file() const { return m_file.path(); }

    // A new marker of the chapters panel, or one put back by undo; an id already stored changes nothing.
    void add(const SetMarker& marker);
    // The removed marker, for the undo offer; nothing (and no write) for an unknown id.
    std::optional<SetMarker> remove(const QUuid& id);
    void updateNote(const QUuid& id, const QString& text);
    void save();

signals:
    void markersChanged();

private:
    GuardedJsonFile m_file;
    std::vector<SetMarker> m_markers;
};

}  // namespace marovelle
