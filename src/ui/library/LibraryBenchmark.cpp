#include "ui/library/LibraryBenchmark.h"

namespace marovelle {

LibraryBenchmark::LibraryBenchmark(Clock& clock, LibraryPageModel& page,
                                   std::function<void(const LibraryPageModel::State&)> apply,
                                   std::function<void(const QString&)> report)
    : m_clock(clock), m_page(page), m_apply(std::move(apply)), m_report(std::move(report)) {}

LibraryBenchmark::~LibraryBenchmark() { m_clock.cancel(m_timer); }

std::vector<LibraryBenchmark::Step> LibraryBenchmark::script() {
    const auto state = [](LibraryFilter filter, const char* search, TrackSort::Value sort, bool ascending) {
        return LibraryPageModel::State{filter, QString::fromUtf8(search), sort, ascending};
    };
    return {
        {QStringLiteral("all by date"), state(LibraryFilter::all, "", TrackSort::added, false)},
        {QStringLiteral("search a"), state(LibraryFilter::all, "a", TrackSort::added, false)},
        {QStringLiteral("search ab"), state(LibraryFilter::all, "ab", TrackSort::added, false)},
        {QStringLiteral("search tempo"), state(LibraryFilter::all, "bpm:120-128", TrackSort::added, false)},
        {QStringLiteral("sort by title"), state(LibraryFilter::all, "bpm:120-128", TrackSort::title, true)},
        {QStringLiteral("clear search"), state(LibraryFilter::all, "", TrackSort::title, true)},
        {QStringLiteral("sort by tempo"), state(LibraryFilter::all, "", TrackSort::bpm, true)},
        {QStringLiteral("tempo descending"), state(LibraryFilter::all, "", TrackSort::bpm, false)},
        {QStringLiteral("finished"), state(LibraryFilter::done, "", TrackSort::bpm, false)},
        {QStringLiteral("recently added"), state(LibraryFilter::ofCrate(SmartCrate::recent), "", TrackSort::manual, true)},
        {QStringLiteral("back to all"), state(LibraryFilter::all, "", TrackSort::added, false)},
    };
}

void LibraryBenchmark::start() {
    m_clock.cancel(m_timer);
    m_steps = script();
    m_next = 0;
    m_totalNs = 0;
    m_worstNs = 0;
    m_report(QStringLiteral("library benchmark: %1 tracks, %2 steps").arg(m_page.trackCount()).arg(m_steps.size()));
    m_timer = m_clock.every(stepIntervalMs, [this] { runStep(); });
}

void LibraryBenchmark::runStep() {
    if (m_next >= m_steps.size()) {
        m_clock.cancel(m_timer);
        m_timer = 0;
        m_report(QStringLiteral("library benchmark: done, %1 ms in all, slowest step %2 ms")
                     .arg(double(m_totalNs) / 1e6, 0, 'f', 1)
                     .arg(double(m_worstNs) / 1e6, 0, 'f', 1));
        return;
    }
    const Step& step = m_steps[m_next++];
    QElapsedTimer timer;
    timer.start();
    m_apply(step.state);
    // The step counts until its list is the one shown.
    m_page.refresh();
    const qint64 ns = timer.nsecsElapsed();
    m_totalNs += ns;
    m_worstNs = std::max(m_worstNs, ns);
    m_report(QStringLiteral("  %1: %2 tracks in %3 ms").arg(step.name).arg(m_page.visibleCount()).arg(double(ns) / 1e6, 0, 'f', 2));
}

}  // namespace marovelle
