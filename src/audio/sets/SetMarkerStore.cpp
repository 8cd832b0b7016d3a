#include "audio/sets/SetMarkerStore.h"

#include <algorithm>

#include "library/model/Coding.h"

namespace marovelle {

SetMarkerStore::SetMarkerStore(const QString& file, QObject* parent) : QObject(parent), m_file(file) {
    if (const auto document = m_file.read()) {
        if (auto markers = decode<std::vector<SetMarker>>(*document))
            m_markers = std::move(*markers);
        else
            m_file.refuse();
    }
}

void SetMarkerStore::add(const SetMarker& marker) {
    if (std::any_of(m_markers.begin(), m_markers.end(), [&](const SetMarker& m) { return m.id == marker.id; }))
        return;
    m_markers.push_back(marker);
    emit markersChanged();
    save();
}

std::optional<SetMarker> SetMarkerStore::remove(const QUuid& id) {
    const auto it = std::find_if(m_markers.begin(), m_markers.end(), [&](const SetMarker& m) { return m.id == id; });
    if (it == m_markers.end())
        return std::nullopt;
    SetMarker removed = *it;
    m_markers.erase(it);
    emit markersChanged();
    save();
    return removed;
}

void SetMarkerStore::updateNote(const QUuid& id, const QString& text) {
    const auto it = std::find_if(m_markers.begin(), m_markers.end(), [&](const SetMarker& m) { return m.id == id; });
    if (it == m_markers.end())
        return;
    const QString note = SetMarker::normalizedNote(text);
    if (note == it->note)
        return;
    it->note = note;
    emit markersChanged();
    save();
}

void SetMarkerStore::save() {
    if (!std::all_of(m_markers.begin(), m_markers.end(), [](const SetMarker& m) { return coding::isFinite(m.offset); }))
        return;
    m_file.write(compactJson(encode(m_markers)));
}

}  // namespace marovelle
