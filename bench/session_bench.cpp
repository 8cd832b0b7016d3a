// The session snapshot kept while the library player plays a queue of a 50,000-track library:
// the main thread's share of one session write at the throttle's pace (capture from the
// player, the structural comparison, handing the copy to the file queue), and apart from it
// the encoding and atomic write that run on the file queue.

#include "IsolatedHome.h"
#include "audio/player/Player.h"
#include "audio/resume/SessionKeeper.h"
#include "audio/resume/SessionSnapshot.h"
#include "library/model/Coding.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace marovelle;

namespace {

constexpr int libraryTracks = 50000;

Player::SessionState bigQueue() {
    Player::SessionState state;
    state.name = QStringLiteral("Bibliothek");
    for (int i = 0; i < libraryTracks; ++i) {
        Player::Track t{QUuid::createUuid(), QStringLiteral("Track %1").arg(i)};
        t.subtitle = QStringLiteral("Artist %1").arg(i % 997);
        state.order.push_back(t.id);
        state.queue.push_back(std::move(t));
    }
    for (int i = 0; i < 50; ++i)
        state.manualIDs.insert(state.order[size_t(i * 31)]);
    state.current = state.queue[0];
    state.position = 42.5;
    return state;
}

SessionSnapshot snapshotOf(SessionSnapshot::PlayerPart part) {
    SessionSnapshot s;
    s.saved = QDateTime::currentDateTimeUtc();
    s.mode = SessionSnapshot::Mode::player;
    s.player = std::move(part);
    return s;
}

// The capture as the application takes it, from a player holding the whole library as its
// queue. `fullState`: through sessionState(), which copies every queued track.
void sessionWrite(benchmark::State& bench, bool fullState) {
    QTemporaryDir home;
    bench::isolateHome(home);
    BackgroundWork work;
    ManualClock clock;
    Player player(clock, work);
    const Player::SessionState state = bigQueue();
    player.restore(state);
    size_t next = 0;
    SessionKeeper keeper({SessionSnapshotStore(home.filePath(QStringLiteral("data"))), clock, work,
                          [&] {
                              return std::optional(snapshotOf(
                                  fullState ? SessionSnapshot::PlayerPart::from(*player.sessionState())
                                            : SessionSnapshot::PlayerPart::from(*player.sessionIDs())));
                          },
                          [] { return true; }, [] { return true; }});
    std::vector<double> times;  // ms of main-thread time per snapshot
    for (auto _ : bench) {
        // The next track: a structural change, so the whole session is written.
        player.playTrack(state.order[++next % state.order.size()]);
        const auto start = std::chrono::steady_clock::now();
        keeper.noteChange();
        clock.advance(1500);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        bench.SetIterationTime(took.count());
        times.push_back(took.count() * 1000);
        keeper.drain();
    }
    std::ranges::sort(times);
    bench.counters["median_ms"] = times[times.size() / 2];
    bench.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    bench.counters["writes"] = keeper.sessionWrites();
}
void BM_SessionWriteMainThread50k(benchmark::State& bench) { sessionWrite(bench, false); }
BENCHMARK(BM_SessionWriteMainThread50k)->Unit(benchmark::kMillisecond)->UseManualTime();
void BM_SessionWriteMainThread50kFullState(benchmark::State& bench) { sessionWrite(bench, true); }
BENCHMARK(BM_SessionWriteMainThread50kFullState)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SessionEncodeAndWrite50k(benchmark::State& bench) {
    QTemporaryDir home;
    const SessionSnapshotStore store(home.filePath(QStringLiteral("data")));
    const SessionSnapshot snapshot = snapshotOf(SessionSnapshot::PlayerPart::from(bigQueue()));
    for (auto _ : bench)
        benchmark::DoNotOptimize(store.write(snapshot));
}
BENCHMARK(BM_SessionEncodeAndWrite50k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PositionsWrite(benchmark::State& bench) {
    QTemporaryDir home;
    const SessionSnapshotStore store(home.filePath(QStringLiteral("data")));
    const SessionPositions positions{1, QDateTime::currentDateTimeUtc(), {{QStringLiteral("player"), QUuid::createUuid(), 42.5}}};
    for (auto _ : bench)
        benchmark::DoNotOptimize(store.writePositions(positions));
}
BENCHMARK(BM_PositionsWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
