#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

namespace marovelle {

// Lines that arrive on other threads (a tool run's output, asynchronous drops), read
// as one text once they are all in. Unbounded: make a new one per run.
class LineCollector {
public:
    // Stores the line followed by a line feed.
    void append(const QString& line);
    // Every line so far, in arrival order, each ended by a line feed; "" when empty.
    QString text() const;

private:
    mutable std::mutex lock_;
    QStringList lines_;
};

}  // namespace marovelle
