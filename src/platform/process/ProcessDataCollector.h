#pragma once

#include <QByteArray>

#include <mutex>

namespace marovelle {

// Raw standard output of one run, collected from the runner's reading thread.
class ProcessDataCollector {
public:
    void append(const QByteArray& chunk);
    QByteArray buffer() const;

private:
    mutable std::mutex lock_;
    QByteArray buffer_;
};

}  // namespace marovelle
