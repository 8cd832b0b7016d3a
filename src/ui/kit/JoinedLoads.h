#pragma once

#include <QHash>

#include <functional>
#include <vector>

namespace marovelle {

// The callers waiting for loads under way, by key: the first caller of a key starts its
// load, later ones join it, and the load's end answers them all in the order they asked.
template <class Key, class Value>
class JoinedLoads {
public:
    using Done = std::function<void(const Value&)>;

    // True when this caller is the first for `key` and must start its load.
    bool join(const Key& key, Done done) {
        auto it = m_waiting.find(key);
        if (it != m_waiting.end()) {
            it->push_back(std::move(done));
            return false;
        }
        m_waiting[key].push_back(std::move(done));
        return true;
    }
    // Hands the callers of `key` over, leaving the key free for a new load.
    std::vector<Done> take(const Key& key) { return m_waiting.take(key); }
    void finish(const Key& key, const Value& value) {
        for (const Done& done : take(key))
            done(value);
    }
    bool waiting(const Key& key) const { return m_waiting.contains(key); }

private:
    QHash<Key, std::vector<Done>> m_waiting;
};

}  // namespace marovelle
