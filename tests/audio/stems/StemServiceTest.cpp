#include "audio/stems/StemService.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "audio/core/TrackAudio.h"
#include "audio/deck/TestWave.h"
#include "platform/process/ToolDiscovery.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

constexpr quint64 eightGB = 8000000000ULL;

QString standIn(const char* name) { return test::sourcePath(QStringLiteral("tests/audio/stems/standin/") + QLatin1String(name)); }

struct Engine {
    QTemporaryDir dir{test::tempRoot() + QStringLiteral("/stemservice-XXXXXX")};
    QString data = dir.filePath(QStringLiteral("data"));
    QString resources = dir.filePath(QStringLiteral("resources"));
    QSettings defaults{dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat};
    BackgroundWork work;
    ManualClock clock;
    StemService::Stance stance = StemService::Stance::free;
    bool uvInstalled = true;
    std::unique_ptr<StemService> service;

    Engine() {
        QDir().mkpath(resources + QStringLiteral("/Stems"));
        QFile::copy(standIn("separate.py"), resources + QStringLiteral("/Stems/separate.py"));
        QFile requirements(resources + QStringLiteral("/Stems/requirements-arm64.txt"));
        requirements.open(QIODevice::WriteOnly);
        requirements.write("demucs==4.1.0 --hash=sha256:00\n");
        requirements.close();
        // The pinned model: the bytes "model".
        QFile hashes(resources + QStringLiteral("/Stems/model-hashes.json"));
        hashes.open(QIODevice::WriteOnly);
        hashes.write(R"({"htdemucs.th":"9372c470eeadd5ecd9c3c74c2b3cb633f8e2f2fad799250a0f70d652b6b825e4"})");
        hashes.close();
        rebuild();
    }
    void rebuild() {
        service = std::make_unique<StemService>(StemService::Services{
            work, clock, defaults, data, resources, eightGB,
            [this](const QString& name) -> std::optional<QString> {
                if (name == u"uv")
                    return uvInstalled ? std::optional(standIn("uv")) : std::nullopt;
                return findExecutable(name);
            },
            [this] { return stance; }, [] { return QStringLiteral("Ein Set läuft."); }, [] { return 3; }});
    }
    bool install() {
        service->install();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !service->busy(); }, 60000));
        return service->installed();
    }
    std::shared_ptr<TrackAudio> track(const char* name, std::int64_t frames = 4410) {
        const QString path = dir.filePath(QLatin1String(name));
        test::writeWave(path, 44100, frames, [](std::int64_t f, int c) { return 0.5 * std::sin(double(f) * (c ? 0.02 : 0.01)); });
        auto audio = TrackAudio::open(path);
        EXPECT_TRUE(audio.has_value());
        (*audio)->decode();
        return *audio;
    }
    QStringList preparingFolders() const {
        return QDir(data + QStringLiteral("/Stems")).entryList({QStringLiteral("preparing-*")}, QDir::Dirs);
    }
};

struct Outcome {
    std::optional<StemService::Result> result;
    std::function<void(StemService::Result)> callback() {
        return [this](StemService::Result r) { result = std::move(r); };
    }
    bool wait() { return QTest::qWaitFor([&] { return result.has_value(); }, 60000); }
    QString message() const { return result && !*result ? result->error().message : QString(); }
};

TEST(StemServiceTest, InstallsTheRuntimeWithUvFromTheMachinesOwnPython) {
    Engine e;
    e.uvInstalled = false;
    e.service->install();
    EXPECT_EQ(e.service->error(), QStringLiteral("Für die lokale Stem-Engine wird uv benötigt. Einmal im Terminal: brew install uv"));
    EXPECT_FALSE(e.service->busy());
    EXPECT_TRUE(e.service->status().isEmpty());
    e.uvInstalled = true;

    const QString log = e.dir.filePath(QStringLiteral("uv.log"));
    qputenv("UV_STANDIN_LOG", log.toUtf8());
    ASSERT_TRUE(e.install()) << e.service->error().value_or(QString()).toStdString();
    qunsetenv("UV_STANDIN_LOG");
    EXPECT_EQ(e.service->status(), QStringLiteral("Engine bereit · jetzt Titel vorbereiten"));
    QFile marker(e.service->runtimeFolder() + QStringLiteral("/ready-v1"));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), "4.1.0");
    EXPECT_FALSE(QFile::exists(e.service->runtimeFolder() + QStringLiteral("/runtime-licenses.txt")));
    QFile calls(log);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(calls.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("venv --allow-existing --python-preference only-system --python >=3.11")));
    EXPECT_TRUE(text.contains(QStringLiteral("downloads=never")));
    EXPECT_TRUE(text.contains(QStringLiteral("pip install --python ") + e.service->runtimeFolder() + QStringLiteral("/bin/python3 --require-hashes -r")));

    e.rebuild();
    EXPECT_TRUE(e.service->installed());
    QFile::remove(e.service->runtimeFolder() + QStringLiteral("/ready-v1"));
    e.rebuild();
    EXPECT_FALSE(e.service->installed());

    // A failing credits script fails the whole installation.
    QFile credits(e.resources + QStringLiteral("/Stems/runtime_credits.py"));
    credits.open(QIODevice::WriteOnly);
    credits.write("import sys\nprint('no licences', file=sys.stderr)\nsys.exit(1)\n");
    credits.close();
    EXPECT_FALSE(e.install());
    EXPECT_EQ(e.service->status(), QStringLiteral("Einrichtung fehlgeschlagen"));
    EXPECT_TRUE(e.service->error()->startsWith(QStringLiteral("Stem-Engine: ")));
    EXPECT_TRUE(e.service->error()->contains(QStringLiteral("no licences")));

    QFile::remove(e.resources + QStringLiteral("/Stems/requirements-arm64.txt"));
    EXPECT_FALSE(e.install());
    EXPECT_EQ(e.service->error(), QStringLiteral("Die Stem-Ressourcen fehlen im App-Paket."));
}

TEST(StemServiceTest, SeparatesThroughTheWorkerAndMergesRequestsForOneSource) {
    Engine e;
    ASSERT_TRUE(e.install());
    auto audio = e.track("Track.wav");
    const QString models = e.data + QStringLiteral("/StemModels/checkpoints");
    QDir().mkpath(models);
    const auto model = [&](const char* name, const QByteArray& bytes) {
        QFile f(models + u'/' + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    model("htdemucs.th", "model");
    model("other.th", "model");
    Outcome deck, batch;
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    e.service->prepare(audio, a, StemAudio::Quality::balanced, QStringLiteral("Track"), StemService::Origin::batch, batch.callback());
    e.service->prepare(audio, b, StemAudio::Quality::balanced, QStringLiteral("Track"), StemService::Origin::deck, deck.callback());
    ASSERT_EQ(e.service->jobs().size(), 1u);
    EXPECT_EQ(e.service->jobs()[0].trackIDs, (std::vector<QUuid>{a, b}));
    EXPECT_EQ(e.service->jobs()[0].origin, StemService::Origin::deck);
    EXPECT_EQ(e.service->jobIndex(b), 0);
    EXPECT_TRUE(e.service->isPreparing(audio->url()));
    EXPECT_FALSE(e.service->beginTagEditing(audio->url()));
    ASSERT_TRUE(deck.wait() && batch.wait());

    ASSERT_TRUE(*deck.result) << deck.message().toStdString();
    const auto stems = **deck.result;
    EXPECT_EQ(stems, **batch.result);
    EXPECT_EQ(stems->metadata.frames, 4410);
    EXPECT_EQ(stems->metadata.device, QStringLiteral("threads=3 omp=3 cache=") + e.data + QStringLiteral("/StemModels"));
    EXPECT_NEAR(stems->samples[8 * 100 + 6], audio->samples()[200] / 32768.0 / 4, 1e-6);
    EXPECT_EQ(e.service->progress(), 1.0);
    EXPECT_EQ(QDir(models).entryList(QDir::Files), QStringList{"htdemucs.th"});  // the unpinned file never reaches the worker
    model("htdemucs.th", "tampered");
    EXPECT_EQ(*StemService::sweepModels(e.data + QStringLiteral("/StemModels"), e.resources + QStringLiteral("/Stems/model-hashes.json")),
              QStringList{models + QStringLiteral("/htdemucs.th")});
    EXPECT_FALSE(StemService::sweepModels(models, e.resources + QStringLiteral("/Stems/absent.json")));
    EXPECT_EQ(e.service->status(), QStringLiteral("Vier Stems bereit"));
    EXPECT_FALSE(e.service->busy());
    const QString folder = *StemAudio::cacheFolder(audio->url(), StemAudio::Quality::balanced, e.data);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"audio.json", "stems.f32"}));
    EXPECT_TRUE(e.preparingFolders().isEmpty());
    EXPECT_EQ((*StemAudio::cached(audio->url(), 4410, 44100, e.data, eightGB))->metadata.quality, StemAudio::Quality::balanced);
    EXPECT_TRUE(e.service->beginTagEditing(audio->url()));
    Outcome claimed;
    e.service->prepare(audio, a, StemAudio::Quality::studio, QStringLiteral("Track"), StemService::Origin::deck, claimed.callback());
    EXPECT_EQ(claimed.message(), QStringLiteral("Die Tags dieses Titels werden gerade gespeichert. Bitte anschließend erneut vorbereiten."));
}

TEST(StemServiceTest, WorkerFailureCarriesTheTailOfItsErrorOutput) {
    Engine e;
    ASSERT_TRUE(e.install());
    qputenv("STANDIN_FAIL", QByteArray(1200, 'x') + "RuntimeError: out of memory");
    Outcome out;
    e.service->prepare(e.track("Track.wav"), QUuid::createUuid(), StemAudio::Quality::studio, QStringLiteral("T"),
                       StemService::Origin::deck, out.callback());
    ASSERT_TRUE(out.wait());
    qunsetenv("STANDIN_FAIL");
    EXPECT_TRUE(out.message().startsWith(QStringLiteral("Stem-Engine: ")));
    EXPECT_TRUE(out.message().endsWith(QStringLiteral("RuntimeError: out of memory")));
    EXPECT_LE(out.message().size(), 13 + 900);
    EXPECT_TRUE(e.preparingFolders().isEmpty());
}

TEST(StemServiceTest, BatchWorkIsHeldPausedAndCancelled) {
    Engine e;
    ASSERT_TRUE(e.install());
    const QString gate = e.dir.filePath(QStringLiteral("gate"));
    qputenv("STANDIN_GATE", gate.toUtf8());
    Outcome first;
    const QUuid id = QUuid::createUuid();
    e.service->prepare(e.track("One.wav"), id, StemAudio::Quality::balanced, QStringLiteral("One"), StemService::Origin::batch,
                       first.callback());
    // The worker's first line arrived: it runs and waits at the gate.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.service->progress() == 0.05; }, 60000));
    EXPECT_EQ(e.service->status(), QStringLiteral("Modell wird geladen · beim ersten Mal mit Download …"));
    e.stance = StemService::Stance::protective;
    e.service->applyStance(e.stance);
    EXPECT_TRUE(e.service->held());
    EXPECT_EQ(e.service->holdReason(), QStringLiteral("Ein Set läuft."));

    // While held, more batch work waits; a deck request goes first but three pending are the limit.
    std::vector<Outcome> waiting(3);
    for (int i = 0; i < 2; ++i)
        e.service->prepare(e.track(i ? "Three.wav" : "Two.wav"), QUuid::createUuid(), StemAudio::Quality::balanced,
                           QStringLiteral("T"), StemService::Origin::batch, waiting[size_t(i)].callback());
    e.service->prepare(e.track("Deck.wav"), QUuid::createUuid(), StemAudio::Quality::balanced, QStringLiteral("Deck"),
                       StemService::Origin::deck, waiting[2].callback());
    EXPECT_EQ(e.service->jobs()[1].title, QStringLiteral("Deck"));
    Outcome refused;
    e.service->prepare(e.track("Four.wav"), QUuid::createUuid(), StemAudio::Quality::balanced, QStringLiteral("T"),
                       StemService::Origin::deck, refused.callback());
    EXPECT_EQ(refused.message(), QStringLiteral("Drei Titel warten bereits. Bitte nach der nächsten Trennung erneut versuchen."));

    e.clock.advance(5000);
    e.service->cancel(id);
    EXPECT_EQ(e.service->status(), QStringLiteral("Wird abgebrochen …"));
    ASSERT_TRUE(first.wait());
    EXPECT_TRUE(first.result->error().cancelled);
    // The deck job started despite the stance; the batch jobs stay held behind it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.service->owner().has_value(); }, 60000));
    EXPECT_EQ(e.service->jobs()[0].title, QStringLiteral("Deck"));
    QFile(gate).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waiting[2].wait());
    EXPECT_TRUE(*waiting[2].result);
    EXPECT_TRUE(e.service->held());
    EXPECT_EQ(e.service->jobs().size(), 2u);
    e.stance = StemService::Stance::free;
    e.service->applyStance(e.stance);
    ASSERT_TRUE(waiting[0].wait() && waiting[1].wait());
    EXPECT_FALSE(e.service->held());
    qunsetenv("STANDIN_GATE");
    EXPECT_TRUE(e.preparingFolders().isEmpty());
}

TEST(StemServiceTest, RefusalsEstimatesAndLeftovers) {
    Engine e;
    Outcome notInstalled;
    auto audio = e.track("Track.wav");
    e.service->prepare(audio, QUuid::createUuid(), StemAudio::Quality::balanced, {}, StemService::Origin::deck, notInstalled.callback());
    EXPECT_EQ(notInstalled.message(), QStringLiteral("Bitte zuerst die lokale Stem-Engine einrichten."));

    QDir().mkpath(e.data + QStringLiteral("/Stems/preparing-1234/x"));
    QDir().mkpath(e.data + QStringLiteral("/Stems/0123abcd"));
    e.rebuild();
    EXPECT_TRUE(e.preparingFolders().isEmpty());
    EXPECT_TRUE(QDir(e.data + QStringLiteral("/Stems/0123abcd")).exists());

    EXPECT_FALSE(e.service->estimatedSeconds(StemAudio::Quality::studio, 100));
    e.defaults.setValue(QStringLiteral("stemsPace-balanced-arm64"), 0.5);
    e.rebuild();
    EXPECT_EQ(e.service->estimatedSeconds(StemAudio::Quality::studio, 100), 450.0);
    EXPECT_EQ(e.service->estimatedSeconds(StemAudio::Quality::balanced, 100), 50.0);
    EXPECT_FALSE(e.service->estimatedSeconds(StemAudio::Quality::balanced, 0));

    const std::pair<double, const char*> texts[] = {{59.4, "59 s"}, {-3, "0 s"}, {60, "1 min"}, {90, "2 min"}, {3570, "1 h 0 min"}};
    for (const auto& [seconds, text] : texts)
        EXPECT_EQ(StemService::durationText(seconds), QString::fromUtf8(text)) << seconds;
}

}  // namespace
}  // namespace marovelle
