#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

#include "platform/files/LockFile.h"

namespace marovelle {

// One running instance per data folder. The folder's lock decides who runs: the launch
// that holds it is the instance, and keeps it until the process ends. A launch that finds
// it held hands its links over the instance channel and ends. The lock, not the socket,
// decides: a socket can be missing, stale or slow, the lock cannot be held twice.
class SingleInstance {
public:
    static constexpr QLatin1StringView lockFileName{"instance.lock"};

    // Holds the lock: this launch runs. Or the links went to the instance that runs; or,
    // within `patienceMs`, neither could be had (the error says why, in German).
    static std::expected<SingleInstance, QString> claim(const QString& dataFolder, const QList<QUrl>& links,
                                                        int patienceMs = 30000);

    // False: the links were handed over and this launch ends.
    bool running() const { return m_lock.has_value(); }
    // Where the running instance listens for later launches; empty when it cannot, with
    // the reason in `socketProblem`.
    const QString& socketPath() const { return m_socketPath; }
    const QString& socketProblem() const { return m_socketProblem; }

private:
    SingleInstance() = default;

    std::optional<LockFile> m_lock;
    QString m_socketPath;
    QString m_socketProblem;
};

}  // namespace marovelle
