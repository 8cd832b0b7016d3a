#include "audio/stems/Corvalind.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "audio/deck/TestWave.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

struct Batch {
    QTemporaryDir dir{test::tempRoot() + QStringLiteral("/batch-XXXXXX")};
    QSettings defaults{dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat};
    BackgroundWork work;
    ManualClock clock;
    bool battery = false;
    StemService stems{{work, clock, defaults, dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("resources")),
                       8000000000ULL, [](const QString&) { return std::optional<QString>(); }}};
    Corvalind corvalind{[this] {
        Corvalind::Services s{work, clock, defaults, stems, dir.filePath(QStringLiteral("data"))};
        s.onBattery = [this] { return std::optional(battery); };
        return s;
    }()};

    Player::Track track(const char* name, bool write = true) {
        const QString path = dir.filePath(QLatin1String(name));
        if (write)
            test::writeWave(path, 44100, 44100 * 3, [](std::int64_t f, int) { return 0.4 * std::sin(double(f) * 0.03); });
        return {QUuid::createUuid(), QLatin1String(name), std::nullopt, QUrl::fromLocalFile(path)};
    }
    bool finished() { return QTest::qWaitFor([&] { return !corvalind.running(); }, 60000); }
};

TEST(CorvalindTest, PreparesTheTracksThatHaveFilesAndSumsUp) {
    Batch b;
    EXPECT_TRUE(b.corvalind.mainsOnly());
    EXPECT_FALSE(b.corvalind.preparesStems());
    b.corvalind.setMainsOnly(false);
    const Player::Track one = b.track("One.wav"), gone = b.track("Gone.wav", false), two = b.track("Two.wav");
    b.corvalind.start({one, gone, two}, QStringLiteral("Playlist"));
    ASSERT_EQ(b.corvalind.steps().size(), 2u);
    EXPECT_EQ(b.corvalind.steps()[1].id, two.id);
    ASSERT_TRUE(b.finished());
    EXPECT_EQ(b.corvalind.lastSummary(), QStringLiteral("2 Titel vorbereitet"));
    EXPECT_NEAR(b.corvalind.steps()[0].seconds, 3.0, 0.01);
    EXPECT_EQ(b.corvalind.finishedCount(), 2);

    // Stems wanted without the engine: the analysis is there, the stems are skipped.
    b.corvalind.setPreparesStems(true);
    QFile broken(b.dir.filePath(QStringLiteral("Broken.wav")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not audio");
    broken.close();
    b.corvalind.start({one, two}, QStringLiteral("Playlist"));
    ASSERT_TRUE(b.finished());
    EXPECT_EQ(b.corvalind.steps()[0].state.label(), QStringLiteral("Stem-Engine nicht eingerichtet"));
    EXPECT_EQ(b.corvalind.lastSummary(), QStringLiteral("0 vorbereitet, 2 waren schon fertig"));
    b.corvalind.setPreparesStems(false);
    b.corvalind.start({one, {QUuid::createUuid(), QStringLiteral("Broken"), std::nullopt, QUrl::fromLocalFile(broken.fileName())}}, {});
    ASSERT_TRUE(b.finished());
    EXPECT_EQ(b.corvalind.steps()[1].state,
              (Corvalind::Step::State{Corvalind::Step::State::failed, QStringLiteral("Die Datei konnte nicht gelesen werden.")}));
    EXPECT_EQ(b.corvalind.lastSummary(), QStringLiteral("1 vorbereitet, 0 übersprungen, 1 fehlgeschlagen"));

    // Nothing with a file: refused, the last list stays.
    b.corvalind.start({gone}, QStringLiteral("Other"));
    EXPECT_EQ(b.corvalind.lastSummary(), QStringLiteral("Keiner dieser Titel liegt als Datei vor."));
    EXPECT_EQ(b.corvalind.steps().size(), 2u);
    EXPECT_FALSE(b.corvalind.remainingSeconds());
}

TEST(CorvalindTest, WaitsForMainsPowerBetweenTracks) {
    Batch b;
    b.battery = true;
    b.corvalind.start({b.track("One.wav")}, {});
    EXPECT_TRUE(b.corvalind.holding());
    EXPECT_EQ(b.corvalind.holdReason(), QStringLiteral("Akkubetrieb · Corvalind wartet auf das Netzteil"));
    EXPECT_EQ(b.corvalind.steps()[0].state.kind, Corvalind::Step::State::waiting);
    b.clock.advance(2000);
    EXPECT_TRUE(b.corvalind.holding());
    b.corvalind.setMainsOnly(false);  // the shown hold clears at once
    EXPECT_FALSE(b.corvalind.holding());
    b.clock.advance(2000);
    ASSERT_TRUE(b.finished());
    EXPECT_EQ(b.corvalind.steps()[0].state.kind, Corvalind::Step::State::done);

    b.corvalind.setMainsOnly(true);
    b.corvalind.start({b.track("Two.wav")}, {});
    b.corvalind.cancel();
    EXPECT_FALSE(b.corvalind.running());
    EXPECT_FALSE(b.corvalind.lastSummary());
    b.battery = false;
    b.clock.advance(2000);
    EXPECT_EQ(b.corvalind.steps()[0].state.kind, Corvalind::Step::State::waiting);
}

}  // namespace
}  // namespace marovelle
