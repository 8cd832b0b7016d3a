#include "community/ListeningObservation.h"

#include <algorithm>

namespace marovelle {

void ListeningObservation::begin(const QUuid& trackID, const QDateTime& now) {
    if (!m_running.contains(trackID))
        m_running.insert(trackID, now);
}

std::vector<PlayRecord> ListeningObservation::finishAll(const QDateTime& now) {
    std::vector<PlayRecord> records;
    records.reserve(std::size_t(m_running.size()));
    for (auto it = m_running.cbegin(); it != m_running.cend(); ++it)
        records.push_back({it.key(), it.value(), std::max(0.0, double(it.value().msecsTo(now)) / 1000.0)});
    m_running.clear();
    std::sort(records.begin(), records.end(),
              [](const PlayRecord& a, const PlayRecord& b) { return a.started < b.started; });
    return records;
}

}  // namespace marovelle
