#include "library/addins/AddInManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "text/TextLookup.h"
#include "library/addins/AddInAuthorization.h"
#include "library/addins/AddInDiscoveryRequest.h"
#include "library/addins/AddInRequest.h"
#include "library/addins/AddInResponse.h"
#include "library/addins/AddInSignature.h"
#include "library/addins/BundleFingerprint.h"
#include "library/addins/LinkExtraction.h"
#include "library/addins/SourceURL.h"
#include "library/model/Coding.h"
#include "library/model/UnicodeText.h"
#include "library/settings/AppSettings.h"
#include "platform/crypto/Sha256.h"
#include "platform/files/FileHandle.h"
#include "platform/files/FileStatus.h"
#include "platform/files/FileSystem.h"
#include "platform/process/ChildSignal.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/Clock.h"

namespace marovelle {

namespace {

const QString kRegistryName = QStringLiteral("registry.json");
const QString kBundleName = QStringLiteral("Extension.app");
const QString kManifestPath = QStringLiteral("Contents/Resources/MarovelleAddIn.json");
const QString kInfoPath = QStringLiteral("Contents/Info.json");
const QString kProgramFolder = QStringLiteral("/Contents/MacOS/");

AddInFailure failure(const QString& key) {
    return AddInFailure{localizedText(key)};
}

AddInFailure systemError(const FileError& error) {
    return AddInFailure{error.description()};
}

std::optional<QString> resolved(const QString& path) {
    const auto result = FileSystem::resolvedPath(path);
    return result ? std::optional(*result) : std::nullopt;
}

QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

AddInManager::Outcome outcome(const std::expected<void, FileError>& done) {
    if (!done)
        return std::unexpected(systemError(done.error()));
    return {};
}

AddInManager::Outcome createPrivateFolder(const QString& path) {
    return outcome(FileSystem::createPrivateFolder(path));
}

// Copies a bundle as it is: folders, files with their permissions, links as links.
AddInManager::Outcome copyTree(const QByteArray& from, const QByteArray& to) {
    const auto info = FileStatus::ofEntry(from);
    if (!info)
        return std::unexpected(systemError(info.error()));
    if (info->isLink()) {
        const auto target = FileSystem::readLink(from);
        if (!target)
            return std::unexpected(systemError(target.error()));
        return outcome(FileSystem::createLink(*target, to));
    }
    if (info->isDirectory()) {
        if (auto created = FileSystem::createFolder(to, 0700); !created)
            return std::unexpected(systemError(created.error()));
        const QStringList names = QDir(QFile::decodeName(from))
                                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            const QByteArray encoded = QFile::encodeName(name);
            if (auto copied = copyTree(from + '/' + encoded, to + '/' + encoded); !copied)
                return copied;
        }
        return outcome(FileSystem::setPermissions(to, info->permissions));
    }
    if (!info->isRegular())
        return std::unexpected(systemError(FileError{EINVAL}));
    QFile source(QFile::decodeName(from));
    if (!source.open(QIODevice::ReadOnly))
        return std::unexpected(AddInFailure{source.errorString()});
    QFile target(QFile::decodeName(to));
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::unexpected(AddInFailure{target.errorString()});
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(bundleLimits::chunkBytes);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return std::unexpected(AddInFailure{source.errorString()});
        if (target.write(chunk) != chunk.size())
            return std::unexpected(AddInFailure{target.errorString()});
    }
    target.close();
    return outcome(FileSystem::setPermissions(to, info->permissions));
}

std::optional<QByteArray> readSmallFile(const QString& path, qint64 cap);

struct BundleInfo {
    std::optional<QString> identifier;
    QString executable;
};

std::optional<BundleInfo> readBundleInfo(const QString& bundle) {
    const auto bytes = readSmallFile(bundle + u'/' + kInfoPath, AddInManager::maxManifestBytes);
    if (!bytes)
        return std::nullopt;
    const auto document = parseJson(*bytes);
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject object = document->toObject();
    const QJsonValue executable = object.value(QLatin1StringView("CFBundleExecutable"));
    const QJsonValue identifier = object.value(QLatin1StringView("CFBundleIdentifier"));
    if (!executable.isString() || executable.toString().isEmpty())
        return std::nullopt;
    return BundleInfo{identifier.isString() ? std::optional<QString>(identifier.toString()) : std::nullopt,
                      executable.toString()};
}

// Reads a plain file of at most `cap` bytes. Opened without following a link and
// without blocking, then judged by what was opened: the add-in runs meanwhile and may
// swap the file for a link or a pipe at any moment.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 cap) {
    auto file = FileHandle::openForReading(path);
    if (!file)
        return std::nullopt;
    const auto info = file->status();
    if (!info || !info->isRegular() || info->size > cap)
        return std::nullopt;
    auto bytes = file->readUpTo(cap + 1);
    if (!bytes || bytes->size() > cap)
        return std::nullopt;
    return std::move(*bytes);
}

// A document the add-in wrote into the request folder, read only when it is a plain file
// there (no link, not even one back into the folder) of at most `cap` bytes.
std::optional<QByteArray> guardedRead(const QString& folder, const QString& name, qint64 cap) {
    const QString path = folder + u'/' + name;
    const auto resolvedFolder = resolved(folder);
    const auto resolvedPath = resolved(path);
    if (!resolvedFolder || !resolvedPath || *resolvedPath != *resolvedFolder + u'/' + name)
        return std::nullopt;
    return readSmallFile(path, cap);
}

// Starts an add-in's executable by the child-process contract: two arguments, the
// request folder as working folder and TMPDIR, exactly the fixed variables (plus
// `extra`), and the null device as all three streams.
QFuture<ProcessResult> launchAddIn(ProcessStreamer& streamer, const QString& executable, const QString& firstArgument,
                                   const QString& folder, const QHash<QString, QString>& extra) {
    QHash<QString, QString> environment{
        {QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin")},
        {QStringLiteral("TMPDIR"), folder},
        {QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8")},
    };
    environment.insert(extra);
    ProcessStreamer::LaunchOptions options;
    options.exactEnvironment = true;
    options.workingDirectory = folder;
    options.nullStreams = true;
    return streamer.run(executable, {firstArgument, folder + QStringLiteral("/request.json")}, environment, {}, {},
                        options);
}

// Waits until the child has a process id or has already ended.
void awaitLaunch(const ProcessStreamer& streamer, const QFuture<ProcessResult>& exit) {
    while (streamer.processId() == 0 && !exit.isFinished())
        QThread::usleep(200);
}

}  // namespace

struct AddInManager::ImportRun {
    QUuid jobID;
    QString source;
    InstalledAddIn entry;
    QString bundle;
    QString folder;
    ProgressHandler progress;
    std::shared_ptr<QPromise<DeliveredFiles>> promise;
    bool registered = false;
    bool keepFolder = false;
    bool ended = false;
    bool progressCapability = false;
    std::chrono::milliseconds runningTime{};
    std::chrono::milliseconds sinceProgress{};
    std::chrono::milliseconds lastTick{};
    std::optional<AddInDownloadProgress> lastProgress;

    bool taskCancelled() const { return promise->isCanceled(); }
};

struct AddInManager::QueryRun {
    QUuid requestID;
    InstalledAddIn provider;
    QString action;
    QString query;
    std::vector<QString> links;
    QString bundle;
    QString folder;
    // The awaiting task's cancellation, and where the answer goes.
    std::function<bool()> cancelled;
    std::function<void(const QueryAnswer&)> done;
    std::chrono::milliseconds deadline{};
    bool folderCreated = false;
    bool registered = false;
    bool ended = false;
};

AddInManager::AddInManager(const QString& root, BackgroundWork& work, Clock& clock, QObject* parent)
    : QObject(parent), m_work(work), m_clock(clock), m_root(withoutTrailingSlash(root)) {
    loadRegistry();
}

AddInManager::~AddInManager() {
    for (auto& [id, child] : m_processes)
        killAndWait(child);
    for (auto& [id, child] : m_queryProcesses)
        killAndWait(child);
}

QString AddInManager::standardRoot() {
    return AppSettings::dataFolder() + QStringLiteral("/AddIns");
}

std::chrono::milliseconds AddInManager::now() const {
    return std::chrono::milliseconds(m_clock.now());
}

void AddInManager::later(std::chrono::milliseconds delay, std::function<void()> task) {
    // The clock may outlive this manager; a poll due after its end does nothing.
    m_clock.after(int(delay.count()), [self = QPointer(this), task = std::move(task)] {
        if (self)
            task();
    });
}

QString AddInManager::requestFolder(const QUuid& requestID) const {
    return m_root + QStringLiteral("/Requests/") + coding::uuidText(requestID);
}

void AddInManager::loadRegistry() {
    QFile file(m_root + u'/' + kRegistryName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto list = decodeDocument<std::vector<InstalledAddIn>>(file.readAll());
    if (!list)
        return;
    std::vector<InstalledAddIn> kept;
    for (const InstalledAddIn& entry : *list) {
        if (coding::parseUuid(entry.folder) && entry.manifest.validate() && entry.id == entry.manifest.id)
            kept.push_back(entry);
    }
    m_installed = std::move(kept);
}

void AddInManager::setInstalled(std::vector<InstalledAddIn> list) {
    m_installed = std::move(list);
    emit installedChanged();
}

void AddInManager::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void AddInManager::setMessage(const QString& text) {
    m_message = text;
    emit messageChanged();
}

bool AddInManager::hasEnabledAddIn() const {
    return std::any_of(m_installed.begin(), m_installed.end(), [](const InstalledAddIn& a) { return a.enabled; });
}

AddInManager::ResolvedLinks AddInManager::resolveLinks(const QString& text, const std::vector<InstalledAddIn>& addIns) {
    ResolvedLinks result;
    result.links = extractLinks(text);
    for (const QString& link : result.links) {
        std::vector<const InstalledAddIn*> serving;
        if (const auto url = validatedSourceURL(link)) {
            const QString host = url->host().toLower();
            for (const InstalledAddIn& addIn : addIns) {
                const auto& hosts = addIn.manifest.sourceHosts;
                if (addIn.enabled && std::find(hosts.begin(), hosts.end(), host) != hosts.end())
                    serving.push_back(&addIn);
            }
        }
        if (serving.size() != 1) {
            result.unmatched.push_back(link);
            continue;
        }
        const bool known = std::any_of(result.providers.begin(), result.providers.end(),
                                       [&](const InstalledAddIn& p) { return p.id == serving.front()->id; });
        if (!known)
            result.providers.push_back(*serving.front());
    }
    return result;
}

std::optional<InstalledAddIn> AddInManager::provider(const QString& link) const {
    const auto url = validatedSourceURL(link);
    if (!url)
        return std::nullopt;
    const QString host = url->host().toLower();
    std::optional<InstalledAddIn> found;
    for (const InstalledAddIn& addIn : m_installed) {
        const auto& hosts = addIn.manifest.sourceHosts;
        if (!addIn.enabled || std::find(hosts.begin(), hosts.end(), host) == hosts.end())
            continue;
        if (found)
            return std::nullopt;
        found = addIn;
    }
    return found;
}

AddInManager::Outcome AddInManager::saveRegistry(const std::vector<InstalledAddIn>& list) const {
    if (auto created = createPrivateFolder(m_root); !created)
        return created;
    QSaveFile file(m_root + u'/' + kRegistryName);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(AddInFailure{file.errorString()});
    // Set on the temporary file, so the registry is never readable by others.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(compactJson(encode(list)));
    if (!file.commit())
        return std::unexpected(AddInFailure{file.errorString()});
    if (!QFile::setPermissions(m_root + u'/' + kRegistryName, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return std::unexpected(systemError(FileError{EPERM}));
    return {};
}

void AddInManager::setEnabled(const QString& id, bool enabled) {
    if (!m_processes.empty() || !m_queryProcesses.empty()) {
        setMessage(localizedText(QStringLiteral("Beende zuerst den laufenden Add-in-Import.")));
        return;
    }
    auto list = m_installed;
    const auto it = std::find_if(list.begin(), list.end(), [&](const InstalledAddIn& a) { return a.id == id; });
    if (it == list.end())
        return;
    it->enabled = enabled;
    if (const auto saved = saveRegistry(list); !saved) {
        setMessage(saved.error().message);
        return;
    }
    setInstalled(std::move(list));
}

void AddInManager::remove(const QString& id) {
    if (!m_processes.empty() || !m_queryProcesses.empty()) {
        setMessage(localizedText(QStringLiteral("Beende zuerst den laufenden Add-in-Import.")));
        return;
    }
    const auto it =
        std::find_if(m_installed.begin(), m_installed.end(), [&](const InstalledAddIn& a) { return a.id == id; });
    if (it == m_installed.end())
        return;
    const QString folder = it->folder;
    std::vector<InstalledAddIn> list;
    std::copy_if(m_installed.begin(), m_installed.end(), std::back_inserter(list),
                 [&](const InstalledAddIn& a) { return a.id != id; });
    if (const auto saved = saveRegistry(list); !saved) {
        setMessage(saved.error().message);
        return;
    }
    setInstalled(std::move(list));
    // The folder name came from the registry: never let it reach outside the add-ins folder.
    if (!coding::parseUuid(folder))
        return;
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(m_root + u'/' + folder).toStdString()), error);
    if (error)
        setMessage(QString::fromLocal8Bit(error.message()));
}

void AddInManager::setPaused(bool paused, int signal) {
    m_paused = paused;
    for (const auto& [id, child] : m_processes) {
        if (child.isRunning())
            signalChild(*child.streamer, signal);
    }
}

void AddInManager::pauseAll() {
    setPaused(true, SIGSTOP);
}

void AddInManager::resumeAll() {
    setPaused(false, SIGCONT);
}

void AddInManager::killAndWait(Child& child) {
    if (!child.isRunning())
        return;
    signalChild(*child.streamer, SIGKILL);
    child.exit.waitForFinished();
}

void AddInManager::cancel(const QUuid& requestID) {
    m_grants.erase(requestID);
    m_cancelled.insert(requestID);
    if (const auto it = m_processes.find(requestID); it != m_processes.end())
        killAndWait(it->second);
}

void AddInManager::finish(const QUuid& requestID) {
    QDir(requestFolder(requestID)).removeRecursively();
    m_cancelled.erase(requestID);
}

std::optional<QUuid> AddInManager::grant(const QUuid& requestID) const {
    const auto it = m_grants.find(requestID);
    return it == m_grants.end() ? std::nullopt : std::optional<QUuid>(it->second);
}

std::optional<QString> AddInManager::bundleExecutable(const QString& bundlePath) {
    const QString bundle = withoutTrailingSlash(bundlePath);
    const auto info = readBundleInfo(bundle);
    const auto resolvedBundle = resolved(bundle);
    if (!info || !resolvedBundle)
        return std::nullopt;
    const QString executable = bundle + kProgramFolder + info->executable;
    const auto resolvedExecutable = resolved(executable);
    if (!resolvedExecutable || !resolvedExecutable->startsWith(*resolvedBundle + kProgramFolder))
        return std::nullopt;
    const QFileInfo file(*resolvedExecutable);
    if (!file.isFile() || !file.isExecutable())
        return std::nullopt;
    return executable;
}

AddInManager::Inspection AddInManager::verifyBundle(const QString& bundlePath, bool allowLocal) {
    const QString bundle = withoutTrailingSlash(bundlePath);
    const QString name = bundle.section(u'/', -1);
    const AddInFailure notABundle = failure(MV_TEXT("Wähle ein macOS-Add-in als signierte .app-Datei."));
    if (!name.contains(u'.') || name.section(u'.', -1) != QLatin1StringView("app") || !QFileInfo(bundle).isDir())
        return std::unexpected(notABundle);
    const auto info = readBundleInfo(bundle);
    const auto resolvedBundle = resolved(bundle);
    if (!info || !resolvedBundle || !bundleExecutable(bundle))
        return std::unexpected(notABundle);

    // The detached signature stands for the code signature, its key for the signing team.
    const auto signature = AddInSignature::read(bundle);
    if (!signature)
        return std::unexpected(signature.error());
    std::optional<QString> localBundleHash;
    QString teamID;
    if (*signature) {
        const auto fingerprint = bundleFingerprint(bundle);
        if (!fingerprint || !(*signature)->verifies(*fingerprint))
            return std::unexpected(
                failure(MV_TEXT("Die Signatur des Add-ins ist ungültig. Es wurde nichts installiert.")));
        teamID = (*signature)->publisherKey();
    } else if (allowLocal) {
        const auto fingerprint = bundleFingerprint(bundle);
        if (!fingerprint)
            return std::unexpected(fingerprint.error());
        localBundleHash = *fingerprint;
    } else {
        return std::unexpected(failure(MV_TEXT("Das Add-in benötigt eine überprüfbare Developer-ID-Signatur.")));
    }

    const AddInFailure badManifest = failure(MV_TEXT("Das Add-in-Manifest fehlt oder ist zu groß."));
    const QString manifestPath = bundle + u'/' + kManifestPath;
    const auto resolvedManifest = resolved(manifestPath);
    if (!resolvedManifest || !resolvedManifest->startsWith(*resolvedBundle + u'/'))
        return std::unexpected(badManifest);
    const auto manifestInfo = FileStatus::of(*resolvedManifest);
    if (!manifestInfo)
        return std::unexpected(systemError(manifestInfo.error()));
    if (!manifestInfo->isRegular() || manifestInfo->size > maxManifestBytes)
        return std::unexpected(badManifest);
    const auto manifestRead = readSmallFile(*resolvedManifest, maxManifestBytes);
    if (!manifestRead)
        return std::unexpected(badManifest);
    const QByteArray manifestBytes = *manifestRead;
    const auto manifest = decodeDocument<AddInManifest>(manifestBytes);
    if (!manifest)
        return std::unexpected(AddInFailure{manifest.error().description()});
    if (const auto valid = manifest->validate(); !valid)
        return std::unexpected(valid.error());

    if (info->identifier != manifest->id)
        return std::unexpected(failure(MV_TEXT("Die Kennung des Add-ins stimmt nicht mit seiner Signatur überein.")));

    const auto hash = Sha256::hash(manifestBytes);
    if (!hash)
        return std::unexpected(AddInFailure{Sha256::description(hash.error())});
    return AddInCandidate{QUuid::createUuid(), bundlePath, *manifest, teamID, Sha256::hex(*hash), localBundleHash};
}

QFuture<AddInManager::Inspection> AddInManager::inspect(const QString& bundlePath, bool allowLocal) const {
    return m_work.run(BackgroundWork::Priority::normal,
                      [bundlePath, allowLocal] { return verifyBundle(bundlePath, allowLocal); });
}

QFuture<AddInManager::Outcome> AddInManager::install(const AddInCandidate& candidate) {
    const bool installed = std::any_of(m_installed.begin(), m_installed.end(),
                                       [&](const InstalledAddIn& a) { return a.id == candidate.manifest.id; });
    if (m_busy || installed)
        return QtFuture::makeReadyFuture<Outcome>(std::unexpected(
            failure(MV_TEXT("Dieses Add-in ist bereits installiert. Entferne es vor einem Austausch."))));
    setBusy(true);
    if (auto created = createPrivateFolder(m_root); !created) {
        setBusy(false);
        return QtFuture::makeReadyFuture(Outcome(created));
    }
    const QString folderName = coding::uuidText(QUuid::createUuid());
    const QString folder = m_root + u'/' + folderName;
    const QString destination = folder + u'/' + kBundleName;
    if (auto created = FileSystem::createFolder(folder, 0777); !created) {
        setBusy(false);
        return QtFuture::makeReadyFuture<Outcome>(std::unexpected(systemError(created.error())));
    }

    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    const auto fail = [this, promise, folder](const AddInFailure& error) {
        QDir(folder).removeRecursively();
        setBusy(false);
        promise->addResult(std::unexpected(error));
        promise->finish();
    };

    const QString source = withoutTrailingSlash(candidate.url);
    m_work.run(BackgroundWork::Priority::normal, [source, destination]() -> Outcome {
        if (auto copied = copyTree(QFile::encodeName(source), QFile::encodeName(destination)); !copied)
            return copied;
        const QString signature = AddInSignature::pathFor(source);
        if (QFileInfo::exists(signature))
            return copyTree(QFile::encodeName(signature), QFile::encodeName(AddInSignature::pathFor(destination)));
        return {};
    }).then(this, [this, candidate, destination, folderName, promise, fail](const Outcome& copied) {
        if (!copied) {
            fail(copied.error());
            return;
        }
        inspect(destination, candidate.localBundleHash.has_value())
            .then(this, [this, candidate, folderName, promise, fail](const Inspection& copy) {
                if (!copy) {
                    fail(copy.error());
                    return;
                }
                if (copy->teamID != candidate.teamID || copy->manifestHash != candidate.manifestHash ||
                    copy->localBundleHash != candidate.localBundleHash) {
                    fail(failure(MV_TEXT("Das Add-in wurde während der Installation verändert.")));
                    return;
                }
                auto list = m_installed;
                list.push_back(InstalledAddIn{copy->manifest.id, folderName, copy->manifest, copy->teamID,
                                              copy->manifestHash, true, copy->localBundleHash});
                if (const auto saved = saveRegistry(list); !saved) {
                    fail(saved.error());
                    return;
                }
                setInstalled(std::move(list));
                setBusy(false);
                promise->addResult(Outcome());
                promise->finish();
            });
    });
    return future;
}

QFuture<AddInManager::DeliveredFiles> AddInManager::runImport(const QString& source, const QUuid& jobID,
                                                              ProgressHandler progress) {
    auto run = std::make_shared<ImportRun>();
    run->jobID = jobID;
    run->source = source;
    run->progress = std::move(progress);
    run->promise = std::make_shared<QPromise<DeliveredFiles>>();
    QFuture<DeliveredFiles> future = run->promise->future();
    run->promise->start();

    const auto entry = provider(source);
    if (!entry) {
        endImport(run, std::unexpected(failure(MV_TEXT("Kein eindeutiges aktiviertes Add-in für diese Quelle."))));
        return future;
    }
    run->entry = *entry;
    run->bundle = m_root + u'/' + entry->folder + u'/' + kBundleName;
    inspect(run->bundle, entry->localBundleHash.has_value()).then(this, [this, run](const Inspection& inspection) {
        continueImport(run, inspection);
    });
    return future;
}

void AddInManager::continueImport(const std::shared_ptr<ImportRun>& run, const Inspection& inspection) {
    if (!inspection) {
        endImport(run, std::unexpected(inspection.error()));
        return;
    }
    const auto current = std::find_if(m_installed.begin(), m_installed.end(),
                                      [&](const InstalledAddIn& a) { return a.id == run->entry.id && a.enabled; });
    const auto executable = bundleExecutable(run->bundle);
    // The publisher key is checked here again: a bundle re-signed with another key stops.
    if (m_cancelled.contains(run->jobID) || current == m_installed.end() ||
        inspection->manifestHash != run->entry.manifestHash || inspection->teamID != run->entry.teamID ||
        inspection->localBundleHash != run->entry.localBundleHash || !executable) {
        endImport(run, std::unexpected(failure(MV_TEXT("Das Add-in wurde verändert oder deaktiviert."))));
        return;
    }

    run->folder = requestFolder(run->jobID);
    if (auto created = createPrivateFolder(run->folder); !created) {
        endImport(run, std::unexpected(created.error()));
        return;
    }
    std::optional<QUuid> grant;
    if (const auto it = m_grants.find(run->jobID); it != m_grants.end()) {
        grant = it->second;
        m_grants.erase(it);
    }
    const QString requestPath = run->folder + QStringLiteral("/request.json");
    const AddInRequest request{1,           run->jobID,  QString(addInCapability::importAudio),
                               run->source, run->folder, run->folder + QStringLiteral("/response.json"),
                               grant};
    QSaveFile file(requestPath);
    if (!file.open(QIODevice::WriteOnly)) {
        endImport(run, std::unexpected(AddInFailure{file.errorString()}));
        return;
    }
    file.write(compactJson(request.toJson()));
    if (!file.commit()) {
        endImport(run, std::unexpected(AddInFailure{file.errorString()}));
        return;
    }

    Child child{ProcessStreamer::create(m_work), {}};
    run->registered = true;
    run->keepFolder = false;
    child.exit = launchAddIn(*child.streamer, *executable, QStringLiteral("--marovelle-request"), run->folder, {});
    m_processes[run->jobID] = child;
    awaitLaunch(*child.streamer, child.exit);
    if (child.exit.isFinished() && child.exit.result().status == ProcessStreamer::launchFailedStatus) {
        endImport(run, std::unexpected(AddInFailure{child.exit.result().errorText}));
        return;
    }
    if (m_paused && child.isRunning())
        signalChild(*child.streamer, SIGSTOP);
    run->runningTime = {};
    run->sinceProgress = {};
    run->lastTick = now();
    run->lastProgress.reset();
    run->progressCapability = run->entry.manifest.hasCapability(addInCapability::importProgress);
    pollImport(run);
}

void AddInManager::pollImport(const std::shared_ptr<ImportRun>& run) {
    if (run->ended)
        return;
    const auto it = m_processes.find(run->jobID);
    if (it == m_processes.end()) {
        endImport(run, std::unexpected(AddInFailure::cancellation()));
        return;
    }
    Child& child = it->second;
    if (!child.isRunning()) {
        readAnswer(run, child.exit.result().status);
        return;
    }
    const auto tick = now();
    if (!m_paused) {
        run->runningTime += tick - run->lastTick;
        run->sinceProgress += tick - run->lastTick;
    }
    run->lastTick = tick;

    if (run->taskCancelled() || m_cancelled.contains(run->jobID)) {
        killAndWait(child);
        endImport(run, std::unexpected(AddInFailure::cancellation()));
        return;
    }
    const auto limit = run->progressCapability ? m_limits.runningTimeWithProgress : m_limits.runningTime;
    if (run->runningTime > limit) {
        killAndWait(child);
        endImport(run,
                  std::unexpected(failure(MV_TEXT("Das Add-in hat das Zeitlimit für einen Auftrag überschritten."))));
        return;
    }
    if (run->progressCapability) {
        if (run->sinceProgress > m_limits.stall) {
            killAndWait(child);
            endImport(run,
                      std::unexpected(failure(MV_TEXT(
                          "Das Add-in meldet seit fünf Minuten keinen Fortschritt mehr. Der Auftrag wurde beendet."))));
            return;
        }
        if (const auto bytes = guardedRead(run->folder, QStringLiteral("progress.json"), maxProgressBytes)) {
            const auto progress = decodeDocument<AddInDownloadProgress>(*bytes);
            if (progress && progress->requestID == run->jobID && progress->isValid() && progress != run->lastProgress) {
                run->lastProgress = *progress;
                run->sinceProgress = {};
                if (run->progress)
                    run->progress(*progress);
            }
        }
    }
    later(m_limits.pollInterval, [this, run] { pollImport(run); });
}

void AddInManager::readAnswer(const std::shared_ptr<ImportRun>& run, int status) {
    if (status != 0) {
        if (const auto bytes = guardedRead(run->folder, QStringLiteral("error.json"), maxErrorBytes)) {
            const auto document = decodeDocument<std::map<QString, QString>>(*bytes);
            if (document) {
                if (const auto it = document->find(QStringLiteral("message"));
                    it != document->end() && characterCount(it->second) <= 500) {
                    endImport(run, std::unexpected(AddInFailure{it->second}));
                    return;
                }
            }
        }
        endImport(run, std::unexpected(failure(MV_TEXT("Das Add-in konnte den Import nicht abschließen."))));
        return;
    }

    const QString responsePath = run->folder + QStringLiteral("/response.json");
    const auto info = FileStatus::ofEntry(responsePath);
    if (!info) {
        endImport(run, std::unexpected(systemError(info.error())));
        return;
    }
    const auto resolvedFolder = resolved(run->folder);
    const auto resolvedResponse = resolved(responsePath);
    if (!info->isRegular() || info->size > maxResponseBytes || !resolvedFolder || !resolvedResponse ||
        *resolvedResponse != *resolvedFolder + QStringLiteral("/response.json")) {
        endImport(run, std::unexpected(failure(MV_TEXT("Die Antwort des Add-ins ist ungültig oder zu groß."))));
        return;
    }
    const auto bytes = readSmallFile(responsePath, maxResponseBytes);
    if (!bytes) {
        endImport(run, std::unexpected(failure(MV_TEXT("Die Antwort des Add-ins ist ungültig oder zu groß."))));
        return;
    }
    const auto response = decodeDocument<AddInResponse>(*bytes);
    if (!response) {
        endImport(run, std::unexpected(AddInFailure{response.error().description()}));
        return;
    }
    const auto accepted = response->acceptedFiles(run->folder, run->jobID);
    if (!accepted) {
        endImport(run, std::unexpected(accepted.error()));
        return;
    }
    std::vector<std::pair<QString, std::optional<QString>>> pairs;
    for (const AddInResponse::AcceptedFile& file : *accepted)
        pairs.emplace_back(file.location, file.sourceURL);
    // Tagging reads and rewrites whole files: off the main thread, awaited by the run.
    m_work.run(BackgroundWork::Priority::background, [pairs] { return tagSourceURLs(pairs); }).then(this, [this, run, pairs](const Outcome& tagged) {
        if (run->ended)
            return;
        if (!tagged) {
            endImport(run, std::unexpected(tagged.error()));
            return;
        }
        if (m_cancelled.contains(run->jobID) || run->taskCancelled()) {
            endImport(run, std::unexpected(AddInFailure::cancellation()));
            return;
        }
        QStringList files;
        for (const auto& pair : pairs)
            files.append(pair.first);
        run->keepFolder = true;
        endImport(run, files);
    });
}

void AddInManager::stopImportProcess(const std::shared_ptr<ImportRun>& run) {
    if (const auto it = m_processes.find(run->jobID); it != m_processes.end()) {
        killAndWait(it->second);
        m_processes.erase(it);
    }
    if (!run->keepFolder)
        finish(run->jobID);
}

void AddInManager::endImport(const std::shared_ptr<ImportRun>& run, const DeliveredFiles& result) {
    if (run->ended)
        return;
    run->ended = true;
    if (run->registered)
        stopImportProcess(run);
    run->promise->addResult(result);
    run->promise->finish();
}

QFuture<AddInManager::QueryAnswer> AddInManager::runQuery(const QUuid& requestID, const InstalledAddIn& provider,
                                                          const QString& action, const QString& query,
                                                          const std::vector<QString>& links) {
    auto promise = std::make_shared<QPromise<QueryAnswer>>();
    QFuture<QueryAnswer> future = promise->future();
    promise->start();
    auto run = std::make_shared<QueryRun>();
    run->requestID = requestID;
    run->provider = provider;
    run->action = action;
    run->query = query;
    run->links = links;
    run->cancelled = [promise] { return promise->isCanceled(); };
    run->done = [promise](const QueryAnswer& answer) {
        promise->addResult(answer);
        promise->finish();
    };
    startQuery(run);
    return future;
}

void AddInManager::startQuery(const std::shared_ptr<QueryRun>& run) {
    const InstalledAddIn& provider = run->provider;
    const auto& capabilities = provider.manifest.capabilities;
    const bool registered = std::any_of(m_installed.begin(), m_installed.end(), [&](const InstalledAddIn& a) {
        return a.id == provider.id && a.enabled;
    });
    if (std::find(capabilities.begin(), capabilities.end(), run->action) == capabilities.end() ||
        characterCount(run->query) > maxQueryCharacters || !registered) {
        endQuery(run,
                 std::unexpected(failure(MV_TEXT("Dieses Add-in unterstützt die gewünschte Funktion nicht."))));
        return;
    }
    run->bundle = m_root + u'/' + provider.folder + u'/' + kBundleName;
    inspect(run->bundle, provider.localBundleHash.has_value()).then(this, [this, run](const Inspection& inspection) {
        continueQuery(run, inspection);
    });
}

void AddInManager::continueQuery(const std::shared_ptr<QueryRun>& run, const Inspection& inspection) {
    if (!inspection) {
        endQuery(run, std::unexpected(inspection.error()));
        return;
    }
    if (run->cancelled()) {
        endQuery(run, std::unexpected(AddInFailure::cancellation()));
        return;
    }
    const InstalledAddIn& provider = run->provider;
    const auto executable = bundleExecutable(run->bundle);
    if (inspection->manifestHash != provider.manifestHash || inspection->teamID != provider.teamID ||
        inspection->localBundleHash != provider.localBundleHash || !executable) {
        endQuery(run, std::unexpected(failure(MV_TEXT("Das Add-in wurde verändert oder deaktiviert."))));
        return;
    }

    run->folder = requestFolder(run->requestID);
    if (auto created = createPrivateFolder(run->folder); !created) {
        endQuery(run, std::unexpected(created.error()));
        return;
    }
    run->folderCreated = true;
    const AddInDiscoveryRequest request{1,
                                        run->requestID,
                                        run->action,
                                        run->query,
                                        run->links,
                                        run->folder,
                                        run->folder + QStringLiteral("/response.json")};
    QSaveFile file(run->folder + QStringLiteral("/request.json"));
    if (!file.open(QIODevice::WriteOnly)) {
        endQuery(run, std::unexpected(AddInFailure{file.errorString()}));
        return;
    }
    file.write(compactJson(request.toJson()));
    if (!file.commit()) {
        endQuery(run, std::unexpected(AddInFailure{file.errorString()}));
        return;
    }

    Child child{ProcessStreamer::create(m_work), {}};
    child.exit = launchAddIn(*child.streamer, *executable, QStringLiteral("--marovelle-discover"), run->folder,
                             {{QStringLiteral("HOME"), QDir::homePath()}});
    m_queryProcesses[run->requestID] = child;
    run->registered = true;
    awaitLaunch(*child.streamer, child.exit);
    if (child.exit.isFinished() && child.exit.result().status == ProcessStreamer::launchFailedStatus) {
        endQuery(run, std::unexpected(AddInFailure{child.exit.result().errorText}));
        return;
    }
    const bool longLimit = run->action == addInCapability::authorizeImport || run->query.contains(u'\n');
    run->deadline = now() + (longLimit ? m_limits.queryLongTime : m_limits.queryTime);
    pollQuery(run);
}

void AddInManager::pollQuery(const std::shared_ptr<QueryRun>& run) {
    if (run->ended)
        return;
    const auto it = m_queryProcesses.find(run->requestID);
    if (it == m_queryProcesses.end()) {
        endQuery(run, std::unexpected(AddInFailure::cancellation()));
        return;
    }
    if (!it->second.isRunning()) {
        readQueryAnswer(run);
        return;
    }
    if (run->cancelled()) {
        endQuery(run, std::unexpected(AddInFailure::cancellation()));
        return;
    }
    if (now() >= run->deadline) {
        endQuery(run, std::unexpected(failure(MV_TEXT("Die Anfrage an das Add-in hat zu lange gedauert."))));
        return;
    }
    later(m_limits.queryPollInterval, [this, run] { pollQuery(run); });
}

void AddInManager::readQueryAnswer(const std::shared_ptr<QueryRun>& run) {
    const AddInFailure invalid = failure(MV_TEXT("Das Add-in hat keine gültige Antwort geliefert."));
    const QString path = run->folder + QStringLiteral("/response.json");
    const auto resolvedFolder = resolved(run->folder);
    const auto resolvedResponse = resolved(path);
    if (!resolvedFolder || !resolvedResponse || *resolvedResponse != *resolvedFolder + QStringLiteral("/response.json")) {
        endQuery(run, std::unexpected(invalid));
        return;
    }
    // Opened without following a link and judged by what was opened, so a file swapped
    // after the check is still caught.
    auto file = FileHandle::openForReading(path);
    if (!file) {
        endQuery(run, std::unexpected(invalid));
        return;
    }
    const auto info = file->status();
    if (!info || !info->isRegular() || info->size > maxResponseBytes) {
        endQuery(run, std::unexpected(invalid));
        return;
    }
    const auto bytes = file->readUpTo(maxResponseBytes + 1);
    file->close();
    if (!bytes) {
        endQuery(run, std::unexpected(systemError(bytes.error())));
        return;
    }
    if (bytes->size() > maxResponseBytes) {
        endQuery(run, std::unexpected(invalid));
        return;
    }
    endQuery(run, *bytes);
}

void AddInManager::stopQueryProcess(const QUuid& requestID) {
    const auto it = m_queryProcesses.find(requestID);
    if (it == m_queryProcesses.end())
        return;
    killAndWait(it->second);
    m_queryProcesses.erase(it);
}

void AddInManager::removeQuietly(const QString& path) {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
}

void AddInManager::endQuery(const std::shared_ptr<QueryRun>& run, const QueryAnswer& answer) {
    if (run->ended)
        return;
    run->ended = true;
    if (run->registered)
        stopQueryProcess(run->requestID);
    if (run->folderCreated)
        removeQuietly(run->folder);
    run->done(answer);
}

QFuture<AddInManager::Discovery> AddInManager::discover(const QString& query, const InstalledAddIn& provider) {
    auto promise = std::make_shared<QPromise<Discovery>>();
    QFuture<Discovery> future = promise->future();
    promise->start();
    auto run = std::make_shared<QueryRun>();
    run->requestID = QUuid::createUuid();
    run->provider = provider;
    run->action = QString(addInCapability::discoverAudio);
    run->query = query;
    run->cancelled = [promise] { return promise->isCanceled(); };
    run->done = [promise, requestID = run->requestID, manifest = provider.manifest](const QueryAnswer& answer) {
        const auto result = [&]() -> Discovery {
            if (!answer)
                return std::unexpected(answer.error());
            const auto catalog = decodeDocument<AddInCatalog>(*answer);
            if (!catalog)
                return std::unexpected(AddInFailure{catalog.error().description()});
            if (const auto valid = catalog->validate(requestID, manifest); !valid)
                return std::unexpected(valid.error());
            return *catalog;
        }();
        promise->addResult(result);
        promise->finish();
    };
    startQuery(run);
    return future;
}

QFuture<AddInManager::Authorization> AddInManager::authorize(const std::vector<QString>& links,
                                                             const InstalledAddIn& provider) {
    const auto& hosts = provider.manifest.sourceHosts;
    const auto allowed = [&](const QString& link) {
        const auto url = validatedSourceURL(link);
        return url && !url->host().isEmpty() &&
               std::find(hosts.begin(), hosts.end(), url->host().toLower()) != hosts.end();
    };
    if (links.empty() || links.size() > maxAuthorizationLinks || !std::all_of(links.begin(), links.end(), allowed))
        return QtFuture::makeReadyFuture<Authorization>(
            std::unexpected(failure(MV_TEXT("Die Auswahl enthält unzulässige Quellen."))));

    auto promise = std::make_shared<QPromise<Authorization>>();
    QFuture<Authorization> future = promise->future();
    promise->start();
    auto run = std::make_shared<QueryRun>();
    run->requestID = QUuid::createUuid();
    run->provider = provider;
    run->action = QString(addInCapability::authorizeImport);
    run->links = links;
    run->cancelled = [promise] { return promise->isCanceled(); };
    run->done = [promise, requestID = run->requestID](const QueryAnswer& answer) {
        const auto result = [&]() -> Authorization {
            if (!answer)
                return std::unexpected(answer.error());
            const auto authorization = decodeDocument<AddInAuthorization>(*answer);
            if (!authorization)
                return std::unexpected(AddInFailure{authorization.error().description()});
            if (authorization->requestID == requestID && authorization->grant)
                return *authorization->grant;
            if (authorization->error)
                return std::unexpected(AddInFailure{*authorization->error});
            return std::unexpected(failure(MV_TEXT("Der Import wurde nicht bestätigt.")));
        }();
        promise->addResult(result);
        promise->finish();
    };
    startQuery(run);
    return future;
}

}  // namespace marovelle
