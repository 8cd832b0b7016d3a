#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <vector>

#include "audio/sets/GuardedJsonFile.h"
#include "audio/sets/SetLog.h"

namespace marovelle {

// The set history: the latest 200 set logs, newest first, in "set-history.json".
// Main thread; every change is written at once, and write failures are dropped.
class SetLogStore : public QObject {
    Q_OBJECT
public:
    static constexpr size_t capacity = 200;

    // `quiet`, when it answers true (a simulation or a stress test runs), keeps record() from storing.
    explicit SetLogStore(const QString& file, std::function<bool()> quiet = {}, QObject* parent = nullptr);

    const std::vector<SetLog>& logs() const { return m_logs; }
    const QString& url() const { return m_file.path(); }

    // Adds the log, or replaces the stored one with its id in place, and saves. A log
    // without entries is never stored.
    void record(const SetLog& log);
    // Every log with that id; saves even when none matched.
    void remove(const QUuid& id);
    void save();

signals:
    void logsChanged();

private:
    GuardedJsonFile m_file;
    std::function<bool()> m_quiet;
    std::vector<SetLog> m_logs;
};

}  // namespace marovelle
