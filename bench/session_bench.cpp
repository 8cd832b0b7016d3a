// The session snapshot kept while the library player plays a queue of a 50,000-track library:
// the main thread's share of one session write at the throttle's pace (capture from the
// player's state, the structural comparison, handing the copy to the file queue), and apart
// from it the encoding and atomic write that run on the file queue.

#include "IsolatedHome.h"
#include "audio/resume/SessionKeeper.h"
#include "audio/resume/SessionSnapshot.h"
#include "library/model/Coding.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

SessionSnapshot snapshotOf(const Player::SessionState& state) {
    SessionSnapshot s;
    s.saved = QDateTime::currentDateTimeUtc();
    s.mode = SessionSnapshot::Mode::player;
    s.player = SessionSnapshot::PlayerPart::from(state);
    return s;
}

// `withStateCopy`: the capture also copies the player's whole state first, as the player's
// sessionState() hands it over today.
void sessionWrite(benchmark::State& bench, bool withStateCopy) {
    QTemporaryDir home;
    bench::isolateHome(home);
    BackgroundWork work;
    ManualClock clock;
    Player::SessionState state = bigQueue();
    size_t next = 0;
    SessionKeeper keeper({SessionSnapshotStore(home.filePath(QStringLiteral("data"))), clock, work,
                          [&] {
                              if (!withStateCopy)
                                  return std::optional(snapshotOf(state));
                              const Player::SessionState copy = state;
                              return std::optional(snapshotOf(copy));
                          },
                          [] { return true; }, [] { return true; }});
    for (auto _ : bench) {
        // The next track: a structural change, so the whole session is written.
        state.current = state.queue[++next % state.queue.size()];
        keeper.noteChange();
        clock.advance(1500);
        bench.PauseTiming();
        keeper.drain();
        bench.ResumeTiming();
    }
    bench.counters["writes"] = keeper.sessionWrites();
}
void BM_SessionWriteMainThread50k(benchmark::State& bench) { sessionWrite(bench, false); }
BENCHMARK(BM_SessionWriteMainThread50k)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_SessionWriteMainThread50kWithStateCopy(benchmark::State& bench) { sessionWrite(bench, true); }
BENCHMARK(BM_SessionWriteMainThread50kWithStateCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SessionEncodeAndWrite50k(benchmark::State& bench) {
    QTemporaryDir home;
    const SessionSnapshotStore store(home.filePath(QStringLiteral("data")));
    const SessionSnapshot snapshot = snapshotOf(bigQueue());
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
