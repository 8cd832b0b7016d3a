#include "audio/sets/SetLogStore.h"

#include <algorithm>

#include "library/model/Coding.h"

namespace marovelle {

SetLogStore::SetLogStore(const QString& file, std::function<bool()> quiet, QObject* parent)
    : QObject(parent), m_file(file), m_quiet(std::move(quiet)) {
    if (const auto document = m_file.read()) {
        if (auto logs = decode<std::vector<SetLog>>(*document))
            m_logs = std::move(*logs);
        else
            m_file.refuse();
    }
}

void SetLogStore::record(const SetLog& log) {
    if (log.entries.empty())
        return;
    if (m_quiet && m_quiet())
        return;
    const auto same = std::find_if(m_logs.begin(), m_logs.end(), [&](const SetLog& l) { return l.id == log.id; });
    if (same != m_logs.end())
        *same = log;
    else
        m_logs.insert(m_logs.begin(), log);
    if (m_logs.size() > capacity)
        m_logs.resize(capacity);
    emit logsChanged();
    save();
}

void SetLogStore::remove(const QUuid& id) {
    const auto removed = std::erase_if(m_logs, [&](const SetLog& l) { return l.id == id; });
    if (removed > 0)
        emit logsChanged();
    save();
}

void SetLogStore::save() {
    // A number JSON cannot hold fails the whole write, as the document would be incomplete.
    if (!std::all_of(m_logs.begin(), m_logs.end(), [](const SetLog& l) { return l.isEncodable(); }))
        return;
    m_file.write(compactJson(encode(m_logs)));
}

}  // namespace marovelle
