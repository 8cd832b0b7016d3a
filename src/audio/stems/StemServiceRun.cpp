// The run of one separation job and the engine processes it and the installation start.
#include "audio/stems/StemService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>

#include "audio/core/TrackAudio.h"
#include "library/formats/Id3Tags.h"
#include "platform/process/ProcessStreamer.h"
#include "platform/work/BackgroundWork.h"
#include "text/TextLookup.h"

namespace marovelle {

namespace {

StemFailure failure(const QString& german) { return {localizedText(german)}; }
StemFailure cancellation() { return {localizedText(MV_TEXT("Abgebrochen")), true}; }

}  // namespace

std::optional<QStringList> StemService::sweepModels(const QString& modelsFolder, const QString& hashTable) {
    QFile table(hashTable);
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(table.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject pinned = document.object();
    QStringList deleted;
    QDirIterator files(modelsFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QJsonValue expected = pinned.value(QFileInfo(path).fileName());
        bool keep = false;
        if (expected.isString()) {
            const auto digest = MP3Tags::fingerprint(path);
            keep = digest && *digest == expected.toString();
        }
        if (!keep && QFile::remove(path))
            deleted << path;
    }
    return deleted;
}

void StemService::runTool(const QString& executable, const QStringList& arguments,
                          std::function<void(std::expected<void, StemFailure>)> done) {
    if (m_cancelled)
        return done(std::unexpected(cancellation()));
    m_runner = ProcessStreamer::create(m_services.work);
    const QUuid runID = m_runID;
    // A hold that began before this process: it starts when the hold ends.
    if (m_held && m_active && m_active->info.origin == Origin::batch)
        m_runner->pause();
    const QString threads = QString::number(m_services.workerLimit());
    const QHash<QString, QString> environment{{QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1")},
                                              {QStringLiteral("HF_HUB_DISABLE_TELEMETRY"), QStringLiteral("1")},
                                              {QStringLiteral("HF_HUB_DISABLE_XET"), QStringLiteral("1")},
                                              {QStringLiteral("OMP_NUM_THREADS"), threads},
                                              {QStringLiteral("PYTORCH_ENABLE_MPS_FALLBACK"), QStringLiteral("1")},
                                              // uv never fetches an interpreter: the machine's own serves.
                                              {QStringLiteral("UV_PYTHON_DOWNLOADS"), QStringLiteral("never")}};
    QPointer<StemService> self(this);
    auto* watcher = new QFutureWatcher<ProcessResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done = std::move(done)] {
        watcher->deleteLater();
        const ProcessResult result = watcher->future().result();
        if (m_cancelled)
            return done(std::unexpected(cancellation()));
        if (result.status == 0)
            return done({});
        done(std::unexpected(StemFailure{localizedText(MV_TEXT("Stem-Engine: ")) + result.errorText.right(900)}));
    });
    watcher->setFuture(m_runner->run(executable, arguments, environment, {}, [self, runID](const QString& line) {
        // The reading thread: the event goes to the main thread on its own.
        QMetaObject::invokeMethod(
            self.data(),
            [self, runID, bytes = line.toUtf8()] {
                if (self)
                    self->applyProgressLine(bytes, runID);
            },
            Qt::QueuedConnection);
    }));
}

void StemService::applyProgressLine(const QByteArray& line, const QUuid& runID) {
    if (!m_busy || runID != m_runID || m_cancelled)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return;
    const QJsonObject event = document.object();
    if (!event.value(u"stage").isString() || !event.value(u"progress").isDouble())
        return;
    m_progress = std::max(m_progress, std::clamp(event.value(u"progress").toDouble(), 0.0, 1.0));
    const QString stage = event.value(u"stage").toString();
    if (stage == u"model")
        m_status = localizedText(MV_TEXT("Modell wird geladen · beim ersten Mal mit Download …"));
    else if (stage == u"separate")
        m_status = localizedText(MV_TEXT("Gesang, Drums, Bass und Musik werden getrennt …"));
    else if (stage == u"write")
        m_status = localizedText(MV_TEXT("Stems werden gespeichert …"));
    else if (stage == u"cpu-fallback")
        m_status = localizedText(MV_TEXT("Metal nicht verfügbar · Vorbereitung läuft auf der CPU weiter …"));
    emit changed();
}

void StemService::runJob(const std::shared_ptr<Job>& job) {
    const QString data = m_services.dataFolder;
    const auto again = StemAudio::cacheFolder(job->audio->url(), job->info.quality, data);
    if (!again)
        return complete(job, std::unexpected(again.error()));
    if (*again != job->key)
        return complete(job, std::unexpected(failure(MV_TEXT("Die Quelldatei wurde verändert. Bitte den Titel neu laden."))));
    const qint64 frames = job->audio->decoded()->load(std::memory_order_acquire);
    const QString target = *again;
    const QString work = QDir(data).filePath(QStringLiteral("Stems/preparing-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkpath(work))
        return complete(job, std::unexpected(StemFailure{localizedText(MV_TEXT("Der Arbeitsordner für die Stems konnte nicht angelegt werden."))}));
    // Every end after this point takes the work folder away.
    auto finish = [this, job, work](Result result) {
        QDir(work).removeRecursively();
        complete(job, std::move(result));
    };
    const double available = double(std::max<qint64>(0, QStorageInfo(work).bytesAvailable()));
    if (double(frames) * 32 * 1.2 + 600000000.0 >= available)
        return finish(std::unexpected(failure(MV_TEXT("Zu wenig freier Speicher für Stems und Modelle."))));
    setStatus(localizedText(MV_TEXT("Audio wird vorbereitet …")));
    const QString input = QDir(work).filePath(QStringLiteral("input.pcm"));
    auto audio = job->audio;
    const auto hashes = resourceURL(QStringLiteral("model-hashes.json"));
    const QString models = QDir(m_services.dataFolder).filePath(QStringLiteral("StemModels"));
    m_services.work.run(
        BackgroundWork::Priority::background,
        [audio, frames, input, hashes, models]() -> std::optional<QString> {
            // No model the application cannot vouch for is ever loaded.
            if (!hashes || !sweepModels(models, *hashes))
                return localizedText(MV_TEXT("Stem-Worker fehlt im App-Paket."));
            QFile out(input);
            const char* bytes = reinterpret_cast<const char*>(audio->samples());
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes, frames * 4) != frames * 4 || !out.flush())
                return out.errorString();
            return std::nullopt;
        },
        this,
        [this, job, frames, target, work, input, finish](std::optional<QString> writeError) {
            if (writeError)
                return finish(std::unexpected(StemFailure{*writeError}));
            if (m_cancelled)
                return finish(std::unexpected(cancellation()));
            const auto script = resourceURL(QStringLiteral("separate.py"));
            if (!script)
                return finish(std::unexpected(failure(MV_TEXT("Stem-Worker fehlt im App-Paket."))));
            setStatus(localizedText(MV_TEXT("Modell wird geladen …")));
            const double rate = job->audio->sampleRate();
            const QStringList args{*script, QStringLiteral("--input"), input, QStringLiteral("--output"), work,
                                   QStringLiteral("--frames"), QString::number(frames), QStringLiteral("--rate"),
                                   QString::number(qint64(rate)), QStringLiteral("--quality"), StemAudio::rawName(job->info.quality),
                                   QStringLiteral("--threads"), QString::number(m_services.workerLimit()), QStringLiteral("--cache"),
                                   QDir(m_services.dataFolder).filePath(QStringLiteral("StemModels"))};
            runTool(QDir(runtimeFolder()).filePath(QStringLiteral("bin/python3")), args,
                    [this, job, frames, rate, target, work, input, finish](std::expected<void, StemFailure> ran) {
                        if (!ran)
                            return finish(std::unexpected(ran.error()));
                        setStatus(localizedText(MV_TEXT("Stems werden geprüft …")));
                        const quint64 memory = m_services.physicalMemory;
                        m_services.work.run(
                            BackgroundWork::Priority::background,
                            [work, frames, rate, memory] { return StemAudio::load(work, frames, rate, memory); }, this,
                            [this, job, target, work, input, finish](Result loaded) {
                                if (!loaded)
                                    return finish(loaded);
                                if (m_cancelled)
                                    return finish(std::unexpected(cancellation()));
                                const auto now = StemAudio::cacheFolder(job->audio->url(), job->info.quality, m_services.dataFolder);
                                if (!now || *now != target)
                                    return finish(std::unexpected(failure(
                                        MV_TEXT("Die Quelldatei wurde während der Trennung verändert. Bitte neu laden."))));
                                QFile::remove(input);
                                if (QFileInfo::exists(target))
                                    QDir(target).removeRecursively();
                                if (!QDir().rename(work, target))
                                    return finish(std::unexpected(StemFailure{
                                        localizedText(MV_TEXT("Die Stems konnten nicht in den Cache gelegt werden."))}));
                                m_progress = 1;
                                m_status = localizedText(MV_TEXT("Vier Stems bereit"));
                                finish(loaded);
                            });
                    });
        });
}

void StemService::install() {
    if (m_busy)
        return;
    const auto uv = m_services.findTool(QStringLiteral("uv"));
    if (!uv) {
        m_error = localizedText(MV_TEXT("Für die lokale Stem-Engine wird uv benötigt. Einmal im Terminal: brew install uv"));
        emit changed();
        return;
    }
    m_busy = true;
    m_cancelled = false;
    m_error.reset();
    m_owner.reset();
    m_runID = QUuid::createUuid();
    m_progress = 0;
    m_status = localizedText(MV_TEXT("Python wird eingerichtet …"));
    emit changed();

    const QString runtime = runtimeFolder();
    const QString python = QDir(runtime).filePath(QStringLiteral("bin/python3"));
    // The machine's own Python 3.11 or later; uv must never fetch one.
    runTool(*uv,
            {QStringLiteral("venv"), QStringLiteral("--allow-existing"), QStringLiteral("--python-preference"),
             QStringLiteral("only-system"), QStringLiteral("--python"), QStringLiteral(">=3.11"), runtime},
            [this, uv = *uv, runtime, python](std::expected<void, StemFailure> venv) {
                if (!venv)
                    return finishInstall(venv.error());
                const auto requirements = resourceURL(QStringLiteral("requirements-arm64.txt"));
                if (!requirements)
                    return finishInstall(failure(MV_TEXT("Die Stem-Ressourcen fehlen im App-Paket.")));
                setStatus(localizedText(MV_TEXT("Stem-Engine wird geladen …")));
                runTool(uv,
                        {QStringLiteral("pip"), QStringLiteral("install"), QStringLiteral("--python"), python,
                         QStringLiteral("--require-hashes"), QStringLiteral("-r"), *requirements},
                        [this, runtime, python](std::expected<void, StemFailure> packages) {
                            if (!packages)
                                return finishInstall(packages.error());
                            runTool(python,
                                    {QStringLiteral("-c"),
                                     QStringLiteral("import demucs, torch, numpy; assert demucs.__version__ == '4.1.0'")},
                                    [this, runtime, python](std::expected<void, StemFailure> verified) {
                                        if (!verified)
                                            return finishInstall(verified.error());
                                        const auto writeMarker = [this, runtime] {
                                            QSaveFile marker(QDir(runtime).filePath(QStringLiteral("ready-v1")));
                                            if (!marker.open(QIODevice::WriteOnly) || marker.write("4.1.0") != 5 || !marker.commit())
                                                return finishInstall(StemFailure{marker.errorString()});
                                            m_installed = true;
                                            m_status = localizedText(MV_TEXT("Engine bereit · jetzt Titel vorbereiten"));
                                            finishInstall(std::nullopt);
                                        };
                                        const auto credits = resourceURL(QStringLiteral("runtime_credits.py"));
                                        if (!credits)
                                            return writeMarker();
                                        runTool(python, {*credits, QDir(runtime).filePath(QStringLiteral("runtime-licenses.txt"))},
                                                [this, writeMarker](std::expected<void, StemFailure> written) {
                                                    if (!written)
                                                        return finishInstall(written.error());
                                                    writeMarker();
                                                });
                                    });
                        });
            });
}

void StemService::finishInstall(std::optional<StemFailure> failed) {
    if (failed) {
        if (m_cancelled) {
            m_error.reset();
            m_status = localizedText(MV_TEXT("Abgebrochen"));
        } else {
            m_error = failed->message;
            m_status = localizedText(MV_TEXT("Einrichtung fehlgeschlagen"));
        }
    }
    m_busy = false;
    m_runner.reset();
    emit changed();
    startNext();
}

}  // namespace marovelle
