#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "library/addins/AddInFixture.h"
#include "library/addins/AddInManager.h"
#include "library/addins/SourceURL.h"
#include "library/model/Coding.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

const QString kID = QStringLiteral("com.example.fetch");
const QString kSource = QStringLiteral("https://music.example.com/t/1");

// Shell lines every fake add-in starts with: its request id, and a delivered audio file.
const QByteArray kPrelude = "id=$(sed -n 's/.*\"requestID\":\"\\([^\"]*\\)\".*/\\1/p' \"$2\")\n";
const QByteArray kDeliver =
    "printf 'plain-audio-frames' > a.mp3\n"
    "printf "
    "'{\"apiVersion\":1,\"requestID\":\"%s\",\"files\":[{\"path\":\"a.mp3\",\"sourceURL\":\"https://music.example.com/"
    "t/1\"}]}' "
    "\"$id\" > response.json\n";

class AddInImportRunTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    BackgroundWork work;
    ManualClock clock;
    std::unique_ptr<AddInManager> manager;
    QUuid job = QUuid::createUuid();

    int installs = 0;
    // Each installation gets a data folder of its own.
    QString root() const { return dir.path() + QStringLiteral("/data%1/AddIns").arg(installs); }

    // Installs a fake add-in running `script`; signed with `key` when given, else local.
    void install(const QByteArray& script, const QStringList& capabilities = {QStringLiteral("import-audio")},
                 const std::optional<Ed25519::KeyPair>& key = std::nullopt) {
        ++installs;
        manager = std::make_unique<AddInManager>(root(), work, clock);
        AddInManager::RunLimits limits;
        limits.pollInterval = std::chrono::milliseconds(20);
        manager->setRunLimits(limits);
        const QString bundle =
            test::makeBundle(dir.path() + QStringLiteral("/src"), kID, kPrelude + script,
                             test::manifestObject(kID, {QStringLiteral("music.example.com")}, capabilities));
        if (key)
            test::sign(bundle, *key);
        const auto candidate = test::await(manager->inspect(bundle, !key));
        ASSERT_TRUE(candidate) << candidate.error().message.toStdString();
        const auto installed = test::await(manager->install(*candidate));
        ASSERT_TRUE(installed) << installed.error().message.toStdString();
    }
    void setLimits(int runningMs, int stallMs = 300000) {
        AddInManager::RunLimits limits;
        limits.pollInterval = std::chrono::milliseconds(20);
        limits.runningTime = limits.runningTimeWithProgress = std::chrono::milliseconds(runningMs);
        limits.stall = std::chrono::milliseconds(stallMs);
        manager->setRunLimits(limits);
    }
    QString installedBundle() const {
        return root() + u'/' + manager->installed().at(0).folder + QStringLiteral("/Extension.app");
    }
    AddInManager::DeliveredFiles run(AddInManager::ProgressHandler progress = {}) {
        return test::await(manager->runImport(kSource, job, std::move(progress)), &clock);
    }
    // Waits until the child has written `name` into its request folder.
    bool childWrote(const QString& name, const QFuture<AddInManager::DeliveredFiles>& future) {
        const QString path = manager->requestFolder(job) + u'/' + name;
        return test::waitUntil([&] { return QFileInfo::exists(path) || future.isFinished(); }) && !future.isFinished();
    }
    QString failure(AddInManager::ProgressHandler progress = {}) {
        const auto result = run(std::move(progress));
        EXPECT_FALSE(result);
        return result ? QString() : result.error().message;
    }
    bool folderExists() const { return QFileInfo::exists(manager->requestFolder(job)); }
};

TEST_F(AddInImportRunTest, DeliversFilesFromAChildWithAFixedCommandLineAndEnvironment) {
    install("tr '\\0' '\\n' < /proc/$$/environ > env.txt\npwd > pwd.txt\nprintf '%s|' \"$@\" > args.txt\n" + kDeliver);
    manager->storeGrant(job, QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}")));
    const auto files = run();
    ASSERT_TRUE(files) << files.error().message.toStdString();
    const QString folder = QDir(manager->requestFolder(job)).canonicalPath();
    EXPECT_EQ(*files, QStringList{folder + QStringLiteral("/a.mp3")});
    EXPECT_FALSE(manager->hasProcess(job));
    // The delivered MP3 file carries its link in its tag.
    EXPECT_EQ(readSourceURL(files->at(0)).value_or(std::nullopt), kSource);

    const auto read = [&](const char* name) {
        QFile f(folder + u'/' + QString::fromLatin1(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(f.readAll());
    };
    QStringList environment = read("env.txt").split(u'\n', Qt::SkipEmptyParts);
    environment.sort();
    EXPECT_EQ(environment,
              (QStringList{QStringLiteral("LANG=en_US.UTF-8"), QStringLiteral("PATH=/usr/bin:/bin:/usr/sbin:/sbin"),
                           QStringLiteral("TMPDIR=") + manager->requestFolder(job)}));
    EXPECT_EQ(read("pwd.txt").trimmed(), manager->requestFolder(job));
    EXPECT_EQ(read("args.txt"),
              QStringLiteral("--marovelle-request|") + manager->requestFolder(job) + QStringLiteral("/request.json|"));

    const auto request = parseJson(read("request.json").toUtf8());
    ASSERT_TRUE(request);
    const QJsonObject object = request->toObject();
    EXPECT_EQ(object.value(QStringLiteral("requestID")).toString(), coding::uuidText(job));
    EXPECT_EQ(object.value(QStringLiteral("action")).toString(), QStringLiteral("import-audio"));
    EXPECT_EQ(object.value(QStringLiteral("sourceURL")).toString(), kSource);
    EXPECT_EQ(object.value(QStringLiteral("grant")).toString(), QStringLiteral("11111111-2222-3333-4444-555555555555"));
    EXPECT_FALSE(manager->grant(job));

    // The caller takes the files, then discards the folder.
    manager->finish(job);
    EXPECT_FALSE(folderExists());
}

TEST_F(AddInImportRunTest, UsesTheAddInsOwnFailureTextOrTheGenericOne) {
    install("printf '{\"message\":\"Kein Zugang zu diesem Titel.\",\"code\":\"403\"}' > error.json\nexit 3\n");
    EXPECT_EQ(failure(), QStringLiteral("Kein Zugang zu diesem Titel."));
    EXPECT_FALSE(folderExists());

    const QString generic = QStringLiteral("Das Add-in konnte den Import nicht abschließen.");
    struct Case {
        const char* what;
        QByteArray script;
    };
    const std::vector<Case> cases{
        {"no document", "exit 1\n"},
        {"a number", "printf '{\"message\":42}' > error.json\nexit 1\n"},
        {"no message", "printf '{\"reason\":\"x\"}' > error.json\nexit 1\n"},
        {"501 characters", "printf '{\"message\":\"%0501d\"}' 0 > error.json\nexit 1\n"},
        {"a link", "printf '{\"message\":\"verlinkt\"}' > ../e.json\nln -s ../e.json error.json\nexit 1\n"},
        {"too large", "printf '{\"message\":\"x\",\"pad\":\"%04090d\"}' 0 > error.json\nexit 1\n"},
    };
    for (const Case& c : cases) {
        install(c.script);
        EXPECT_EQ(failure(), generic) << c.what;
    }
    install("printf '{\"message\":\"%0500d\"}' 0 > error.json\nexit 1\n");
    EXPECT_EQ(failure().size(), 500);
}

TEST_F(AddInImportRunTest, RefusesAnswersThatEscapeTheFolderOrAreTooLarge) {
    const QString invalid = QStringLiteral("Die Antwort des Add-ins ist ungültig oder zu groß.");
    struct Case {
        const char* what;
        QByteArray script;
        QString message;
    };
    const std::vector<Case> cases{
        {"escaping path",
         "printf '{\"apiVersion\":1,\"requestID\":\"%s\",\"files\":[{\"path\":\"../../x.mp3\"}]}' \"$id\" > "
         "response.json\n",
         QStringLiteral("Das Add-in hat einen unzulässigen Dateipfad geliefert.")},
        {"file linked to the outside",
         "printf 'ID3' > ../outside.mp3\nln -s ../outside.mp3 a.mp3\n"
         "printf '{\"apiVersion\":1,\"requestID\":\"%s\",\"files\":[{\"path\":\"a.mp3\"}]}' \"$id\" > response.json\n",
         QStringLiteral("Das Add-in hat keine zulässige lokale Audiodatei geliefert.")},
        {"linked response", kDeliver + "mv response.json real.json\nln -s real.json response.json\n", invalid},
        {"oversized response", kDeliver + "head -c 262145 /dev/zero | tr '\\0' ' ' >> response.json\n", invalid},
        {"another request's answer",
         "printf 'ID3' > a.mp3\nprintf '{\"apiVersion\":1,\"requestID\":\"%s\",\"files\":[{\"path\":\"a.mp3\"}]}' "
         "\"00000000-0000-0000-0000-000000000001\" > response.json\n",
         QStringLiteral("Die Antwort des Add-ins passt nicht zum Auftrag.")},
    };
    for (const Case& c : cases) {
        install(c.script);
        EXPECT_EQ(failure(), c.message) << c.what;
        EXPECT_FALSE(folderExists()) << c.what;
    }

    // A delivered MP3 file that cannot be tagged ends the run, with the folder.
    install("printf 'ID3\\004\\000\\000\\177\\177\\177\\177' > a.mp3\n"
            "printf '{\"apiVersion\":1,\"requestID\":\"%s\",\"files\":[{\"path\":\"a.mp3\",\"sourceURL\":"
            "\"https://music.example.com/t/1\"}]}' \"$id\" > response.json\n");
    EXPECT_FALSE(failure().isEmpty());
    EXPECT_FALSE(folderExists());

    // Exactly at the limit is read.
    install(kDeliver +
            "size=$(wc -c < response.json)\nhead -c $((262144 - size)) /dev/zero | tr '\\0' ' ' >> response.json\n");
    EXPECT_TRUE(run());

    // Exit 0 without an answer: the file system's own error.
    install("exit 0\n");
    const QString missing = failure();
    EXPECT_FALSE(missing.isEmpty());
    EXPECT_NE(missing, invalid);
}

TEST_F(AddInImportRunTest, KillsAChildThatRunsTooLongEvenWhenItIgnoresSignals) {
    install("trap '' TERM INT HUP\ntouch ready\nexec sleep 30\n");
    setLimits(400);
    auto future = manager->runImport(kSource, job);
    ASSERT_TRUE(childWrote(QStringLiteral("ready"), future));
    clock.advance(390);
    EXPECT_FALSE(future.isFinished());
    clock.advance(40);
    const auto result = test::await(future);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, QStringLiteral("Das Add-in hat das Zeitlimit für einen Auftrag überschritten."));
    EXPECT_FALSE(folderExists());
    EXPECT_FALSE(manager->hasProcess(job));
}

TEST_F(AddInImportRunTest, CancellingKillsTheChildAtOnce) {
    install("trap '' TERM INT HUP\ntouch ready\nexec sleep 30\n");
    auto future = manager->runImport(kSource, job);
    ASSERT_TRUE(childWrote(QStringLiteral("ready"), future));
    manager->cancel(job);
    // Well before the child's own end.
    const auto result = test::await(future, &clock, 10000);
    ASSERT_FALSE(result);
    EXPECT_FALSE(folderExists());
    EXPECT_FALSE(manager->isCancelled(job));

    // Cancelling the returned future ends the run the same way.
    const QUuid second = QUuid::createUuid();
    auto other = manager->runImport(kSource, second);
    while (!manager->hasProcess(second) && !other.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    other.cancel();
    EXPECT_TRUE(test::waitUntil([&] { return !manager->hasProcess(second); }, &clock, 10000));
    EXPECT_FALSE(QFileInfo::exists(manager->requestFolder(second)));
}

TEST_F(AddInImportRunTest, AChildThatLeadsItsOwnGroupIsSignalledWithItsGroup) {
    install("exec setsid sh -c 'sleep 30 & echo $! > helper.pid; wait'\n");
    auto future = manager->runImport(kSource, job);
    const QString pidFile = manager->requestFolder(job) + QStringLiteral("/helper.pid");
    QByteArray pidText;
    while (pidText.isEmpty() && !future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QFile f(pidFile);
        if (f.open(QIODevice::ReadOnly))
            pidText = f.readAll().trimmed();
    }
    const pid_t helper = pid_t(pidText.toInt());
    ASSERT_GT(helper, 0);

    manager->pauseAll();
    EXPECT_TRUE(test::waitUntil([&] { return test::processState(helper) == 'T'; }, nullptr, 5000));
    manager->resumeAll();
    EXPECT_TRUE(test::waitUntil([&] { return test::processState(helper) != 'T'; }, nullptr, 5000));

    manager->cancel(job);
    EXPECT_FALSE(test::await(future, &clock));
    EXPECT_TRUE(test::waitUntil([&] { return test::processState(helper) == 0; }, nullptr, 5000));
}

TEST_F(AddInImportRunTest, APausedChildStopsAndItsTimeDoesNotCount) {
    install("echo $$ > pid.txt\ni=0\nwhile [ $i -lt 8 ]; do i=$((i+1)); echo $i > count.txt; sleep 0.1; done\n" +
            kDeliver);
    setLimits(3000);
    auto future = manager->runImport(kSource, job);
    ASSERT_TRUE(childWrote(QStringLiteral("count.txt"), future));
    QFile pidFile(manager->requestFolder(job) + QStringLiteral("/pid.txt"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(child, 0);
    manager->pauseAll();
    EXPECT_TRUE(test::waitUntil([&] { return test::processState(child) == 'T'; }, nullptr, 5000));
    // Longer than the limit, all of it paused.
    clock.advance(3500);
    EXPECT_FALSE(future.isFinished());
    manager->resumeAll();
    const auto files = test::await(future, &clock);
    EXPECT_TRUE(files) << (files ? std::string() : files.error().message.toStdString());
}

TEST_F(AddInImportRunTest, ReportsChangedProgressAndEndsAStalledRun) {
    const QByteArray progress =
        "printf '{\"requestID\":\"%s\",\"phase\":\"%s\",\"fraction\":%s}' \"$id\" \"$1\" \"$2\" > p.tmp\n"
        "mv p.tmp progress.json\n";
    install("report() {\n" + progress +
                "}\n"
                "report downloading 0.25; sleep 0.3\n"
                "report downloading 0.25; sleep 0.3\n"
                "printf '{\"requestID\":\"00000000-0000-0000-0000-000000000001\",\"phase\":\"complete\"}' > "
                "progress.json; sleep 0.3\n"
                "report downloading 2; sleep 0.3\n"
                "report converting 0.5; sleep 0.3\n" +
                kDeliver,
            {QStringLiteral("import-audio"), QStringLiteral("import-progress")});
    std::vector<AddInDownloadProgress> seen;
    const auto files = run([&](const AddInDownloadProgress& p) { seen.push_back(p); });
    ASSERT_TRUE(files) << files.error().message.toStdString();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].phase, QStringLiteral("downloading"));
    EXPECT_EQ(seen[0].fraction, 0.25);
    EXPECT_EQ(seen[1].phase, QStringLiteral("converting"));

    // The same document over and over is no progress.
    install("report() {\n" + progress + "}\nwhile :; do report downloading 0.5; sleep 0.1; done\n",
            {QStringLiteral("import-audio"), QStringLiteral("import-progress")});
    setLimits(60000, 600);
    std::vector<AddInDownloadProgress> repeated;
    auto stalled = manager->runImport(kSource, job, [&](const AddInDownloadProgress& p) { repeated.push_back(p); });
    ASSERT_TRUE(childWrote(QStringLiteral("progress.json"), stalled));
    clock.advance(20);
    EXPECT_EQ(repeated.size(), 1u);
    clock.advance(590);
    EXPECT_FALSE(stalled.isFinished());
    clock.advance(40);
    const auto result = test::await(stalled);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              QStringLiteral("Das Add-in meldet seit fünf Minuten keinen Fortschritt mehr. Der Auftrag wurde beendet."));
    EXPECT_EQ(repeated.size(), 1u);
}

TEST_F(AddInImportRunTest, WithoutTheProgressCapabilityProgressIsNeverRead) {
    install("printf '{\"requestID\":\"%s\",\"phase\":\"downloading\"}' \"$id\" > progress.json\nsleep 0.3\n" +
            kDeliver);
    int calls = 0;
    EXPECT_TRUE(run([&](const AddInDownloadProgress&) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(AddInImportRunTest, StartsNothingForAChangedDisabledOrCancelledAddIn) {
    const QString changed = QStringLiteral("Das Add-in wurde verändert oder deaktiviert.");
    install("touch started\n" + kDeliver);
    manager->cancel(job);
    EXPECT_EQ(failure(), changed);
    EXPECT_FALSE(folderExists());
    manager->finish(job);

    manager->setEnabled(kID, false);
    EXPECT_EQ(failure(), QStringLiteral("Kein eindeutiges aktiviertes Add-in für diese Quelle."));
    manager->setEnabled(kID, true);

    // A local add-in whose bundle changed after installation.
    test::writeFile(installedBundle() + QStringLiteral("/Contents/Resources/extra.txt"), "x");
    EXPECT_EQ(failure(), changed);
    EXPECT_FALSE(folderExists());
}

TEST_F(AddInImportRunTest, ABundleSignedWithAnotherKeyIsRefused) {
    const Ed25519::KeyPair publisher = test::newKeyPair();
    install(kDeliver, {QStringLiteral("import-audio")}, publisher);
    ASSERT_TRUE(run());
    manager->finish(job);

    // Re-signed by someone else: a valid signature, but not by the publisher the user trusted.
    test::sign(installedBundle(), test::newKeyPair());
    EXPECT_EQ(failure(), QStringLiteral("Das Add-in wurde verändert oder deaktiviert."));

    // Changed and not signed again: the signature no longer fits.
    test::sign(installedBundle(), publisher);
    test::writeFile(installedBundle() + QStringLiteral("/Contents/MacOS/fetch"), "#!/bin/sh\nexit 0\n",
                    test::executablePermissions);
    EXPECT_EQ(failure(), QStringLiteral("Die Signatur des Add-ins ist ungültig. Es wurde nichts installiert."));
}

}  // namespace
}  // namespace marovelle
