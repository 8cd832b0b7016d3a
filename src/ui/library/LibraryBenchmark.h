#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <vector>

#include "platform/work/Clock.h"
#include "ui/library/LibraryPageModel.h"

namespace marovelle {

// The scripted library stress test of "-libraryBenchmark": it walks the library page through
// searches, sorts and filters, one step per tick, times how long each step takes to reach
// the visible list, and reports every step and a summary through `report`.
class LibraryBenchmark {
public:
    struct Step {
        QString name;
        LibraryPageModel::State state;
    };

    LibraryBenchmark(Clock& clock, LibraryPageModel& page, std::function<void(const LibraryPageModel::State&)> apply,
                     std::function<void(const QString&)> report);
    ~LibraryBenchmark();

    static std::vector<Step> script();
    static constexpr int stepIntervalMs = 250;

    void start();
    bool running() const { return m_timer != 0; }

private:
    void runStep();

    Clock& m_clock;
    LibraryPageModel& m_page;
    std::function<void(const LibraryPageModel::State&)> m_apply;
    std::function<void(const QString&)> m_report;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    qint64 m_totalNs = 0;
    qint64 m_worstNs = 0;
    Clock::Handle m_timer = 0;
};

}  // namespace marovelle
