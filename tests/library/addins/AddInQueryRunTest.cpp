#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "library/addins/AddInFixture.h"
#include "library/addins/AddInManager.h"
#include "library/model/Coding.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

const QString kID = QStringLiteral("com.example.search");
const QString kLink = QStringLiteral("https://music.example.com/t/1");
const QStringList kBoth{QStringLiteral("import-audio"), QStringLiteral("discover-audio"),
                        QStringLiteral("authorize-import")};

const QByteArray kPrelude = "id=$(sed -n 's/.*\"requestID\":\"\\([^\"]*\\)\".*/\\1/p' \"$2\")\n";
const QByteArray kCatalog =
    "printf '{\"apiVersion\":1,\"requestID\":\"%s\",\"title\":\"Treffer\",\"items\":[{\"sourceURL\":"
    "\"https://music.example.com/t/1\",\"title\":\"Eins\",\"isAvailable\":true}],\"truncated\":false}' \"$id\" > "
    "response.json\n";
const QByteArray kGrant = "printf '{\"requestID\":\"%s\",\"grant\":\"11111111-2222-3333-4444-555555555555\"}' \"$id\" "
                          "> response.json\n";

class AddInQueryRunTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    BackgroundWork work;
    ManualClock clock;
    std::unique_ptr<AddInManager> manager;
    int installs = 0;

    QString root() const { return dir.path() + QStringLiteral("/data%1/AddIns").arg(installs); }
    // Where fake add-ins leave what they saw: outside the request folder, which goes.
    QString seen(const QString& name) const { return dir.path() + QStringLiteral("/seen/") + name; }
    QByteArray seenPath(const char* name) const { return seen(QString::fromLatin1(name)).toUtf8(); }

    void install(const QByteArray& script, const QStringList& capabilities = kBoth) {
        ++installs;
        QDir().mkpath(dir.path() + QStringLiteral("/seen"));
        manager = std::make_unique<AddInManager>(root(), work, clock);
        setLimits(45000, 600000);
        const QString bundle =
            test::makeBundle(dir.path() + QStringLiteral("/src"), kID, kPrelude + script,
                             test::manifestObject(kID, {QStringLiteral("music.example.com")}, capabilities));
        const auto candidate = test::await(manager->inspect(bundle, true));
        ASSERT_TRUE(candidate) << candidate.error().message.toStdString();
        const auto installed = test::await(manager->install(*candidate));
        ASSERT_TRUE(installed) << installed.error().message.toStdString();
    }
    void setLimits(int shortMs, int longMs) {
        AddInManager::RunLimits limits;
        limits.queryPollInterval = std::chrono::milliseconds(20);
        limits.queryTime = std::chrono::milliseconds(shortMs);
        limits.queryLongTime = std::chrono::milliseconds(longMs);
        manager->setRunLimits(limits);
    }
    const InstalledAddIn& provider() const { return manager->installed().at(0); }

    QString discoverFailure(const QString& query = QStringLiteral("daft punk")) {
        const auto result = test::await(manager->discover(query, provider()), &clock);
        EXPECT_FALSE(result);
        return result ? QString() : result.error().message;
    }
    // Nothing of any run stays behind.
    void expectCleanedUp() {
        EXPECT_TRUE(QDir(root() + QStringLiteral("/Requests")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        EXPECT_EQ(manager->queryProcessCount(), 0u);
    }
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(AddInQueryRunTest, DiscoversThroughAChildWithTheQueryContract) {
    install("tr '\\0' '\\n' < /proc/$$/environ > " + seenPath("env.txt") + "\npwd > " + seenPath("pwd.txt") +
            "\nprintf '%s|' \"$@\" > " + seenPath("args.txt") + "\ncp \"$2\" " + seenPath("request.json") + "\n" +
            kCatalog);
    const auto catalog = test::await(manager->discover(QStringLiteral("daft punk"), provider()), &clock);
    ASSERT_TRUE(catalog) << catalog.error().message.toStdString();
    ASSERT_EQ(catalog->items.size(), 1u);
    EXPECT_EQ(catalog->items[0].title, QStringLiteral("Eins"));
    expectCleanedUp();

    const auto request = parseJson(read(seen(QStringLiteral("request.json"))));
    ASSERT_TRUE(request);
    const QJsonObject object = request->toObject();
    const QString id = object.value(QStringLiteral("requestID")).toString();
    const QString folder = root() + QStringLiteral("/Requests/") + id;
    EXPECT_EQ(object.value(QStringLiteral("action")).toString(), QStringLiteral("discover-audio"));
    EXPECT_EQ(object.value(QStringLiteral("query")).toString(), QStringLiteral("daft punk"));
    EXPECT_EQ(object.value(QStringLiteral("sourceURLs")).toArray(), QJsonArray());
    EXPECT_EQ(object.value(QStringLiteral("outputDirectory")).toString(), folder);
    EXPECT_EQ(object.value(QStringLiteral("responseFile")).toString(), folder + QStringLiteral("/response.json"));

    QStringList environment = QString::fromUtf8(read(seen(QStringLiteral("env.txt")))).split(u'\n', Qt::SkipEmptyParts);
    environment.sort();
    EXPECT_EQ(environment, (QStringList{QStringLiteral("HOME=") + QDir::homePath(), QStringLiteral("LANG=en_US.UTF-8"),
                                        QStringLiteral("PATH=/usr/bin:/bin:/usr/sbin:/sbin"),
                                        QStringLiteral("TMPDIR=") + folder}));
    EXPECT_EQ(QString::fromUtf8(read(seen(QStringLiteral("pwd.txt")))).trimmed(), folder);
    EXPECT_EQ(QString::fromUtf8(read(seen(QStringLiteral("args.txt")))),
              QStringLiteral("--marovelle-discover|") + folder + QStringLiteral("/request.json|"));

    // Each run has a request id of its own.
    ASSERT_TRUE(test::await(manager->discover(QStringLiteral("again"), provider()), &clock));
    const auto second = parseJson(read(seen(QStringLiteral("request.json"))));
    EXPECT_NE(second->toObject().value(QStringLiteral("requestID")).toString(), id);
}

TEST_F(AddInQueryRunTest, RefusesUnfitRunsBeforeStartingAnything) {
    const QString unsupported = QStringLiteral("Dieses Add-in unterstützt die gewünschte Funktion nicht.");
    const QString badSelection = QStringLiteral("Die Auswahl enthält unzulässige Quellen.");
    install("touch " + seenPath("started") + "\n" + kCatalog, {QStringLiteral("import-audio"), QStringLiteral("discover-audio")});
    const QString started = seen(QStringLiteral("started"));

    EXPECT_EQ(discoverFailure(QString(16385, u'a')), unsupported);
    EXPECT_FALSE(QFileInfo::exists(started));
    // Without "authorize-import" the add-in is never asked.
    const auto notCapable = test::await(manager->authorize({kLink}, provider()), &clock);
    EXPECT_EQ(notCapable.error().message, unsupported);
    EXPECT_FALSE(QFileInfo::exists(started));

    // A query at the limit runs.
    EXPECT_TRUE(test::await(manager->discover(QString(16384, u'a'), provider()), &clock));
    EXPECT_TRUE(QFileInfo::exists(started));
    QFile::remove(started);

    install("touch " + seenPath("started") + "\n" + kGrant);
    std::vector<QString> hundred;
    for (int i = 0; i < 101; ++i)
        hundred.push_back(QStringLiteral("https://music.example.com/t/%1").arg(i));
    struct Case {
        const char* what;
        std::vector<QString> links;
    };
    const std::vector<Case> cases{
        {"none", {}},
        {"101 links", hundred},
        {"unlisted host", {kLink, QStringLiteral("https://other.example.com/t/1")}},
        {"not https", {QStringLiteral("http://music.example.com/t/1")}},
    };
    for (const Case& c : cases) {
        const auto result = test::await(manager->authorize(c.links, provider()), &clock);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().message, badSelection) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(started));

    // A provider switched off after the explorer showed it.
    const InstalledAddIn shown = provider();
    manager->setEnabled(kID, false);
    EXPECT_EQ(test::await(manager->discover(QStringLiteral("x"), shown), &clock).error().message, unsupported);
    EXPECT_FALSE(QFileInfo::exists(started));
    expectCleanedUp();
}

TEST_F(AddInQueryRunTest, OnlyAPlainSmallResponseCountsWhateverTheExitStatus) {
    const QString invalid = QStringLiteral("Das Add-in hat keine gültige Antwort geliefert.");
    // The status is not consulted.
    install(kCatalog + "exit 7\n");
    EXPECT_TRUE(test::await(manager->discover(QStringLiteral("x"), provider()), &clock));

    struct Case {
        const char* what;
        QByteArray script;
    };
    const std::vector<Case> cases{
        {"no response", "exit 0\n"},
        {"linked inside the folder", kCatalog + "mv response.json real.json\nln -s real.json response.json\n"},
        {"a folder", "mkdir response.json\n"},
        {"one byte too large", kCatalog + "size=$(wc -c < response.json)\n"
                                          "head -c $((262145 - size)) /dev/zero | tr '\\0' ' ' >> response.json\n"},
    };
    for (const Case& c : cases) {
        install(c.script);
        EXPECT_EQ(discoverFailure(), invalid) << c.what;
        expectCleanedUp();
    }

    install(kCatalog + "size=$(wc -c < response.json)\n"
                       "head -c $((262144 - size)) /dev/zero | tr '\\0' ' ' >> response.json\n");
    EXPECT_TRUE(test::await(manager->discover(QStringLiteral("x"), provider()), &clock));

    // A catalog that breaks the rules.
    install("printf '{\"apiVersion\":1,\"requestID\":\"%s\",\"title\":\"T\",\"items\":[{\"sourceURL\":"
            "\"https://elsewhere.example.com/1\",\"title\":\"Eins\",\"isAvailable\":true}],\"truncated\":false}' "
            "\"$id\" > response.json\n");
    EXPECT_EQ(discoverFailure(), QStringLiteral("Die Suchantwort des Add-ins ist ungültig."));
    expectCleanedUp();
}

TEST_F(AddInQueryRunTest, ASearchEndsAtItsTimeLimitAndCancellingKillsTheChild) {
    install("echo $$ > " + seenPath("pid") + "\ntrap '' TERM INT HUP\nexec sleep 30\n");
    // The child's process id once it has written it.
    const auto childOf = [&](const QFuture<AddInManager::Discovery>& future) {
        QByteArray pidText;
        test::waitUntil([&] {
            pidText = read(seen(QStringLiteral("pid"))).trimmed();
            return !pidText.isEmpty() || future.isFinished();
        });
        QFile::remove(seen(QStringLiteral("pid")));
        return pid_t(pidText.toInt());
    };
    setLimits(400, 60000);
    auto limited = manager->discover(QStringLiteral("daft punk"), provider());
    ASSERT_GT(childOf(limited), 0);
    clock.advance(390);
    EXPECT_FALSE(limited.isFinished());
    clock.advance(20);
    const auto result = test::await(limited);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, QStringLiteral("Die Anfrage an das Add-in hat zu lange gedauert."));
    expectCleanedUp();

    // Several lines get the long limit; pausing imports leaves the child running, and
    // cancelling the awaiting task kills it.
    auto future = manager->discover(QStringLiteral("one\ntwo"), provider());
    const pid_t child = childOf(future);
    ASSERT_GT(child, 0);
    EXPECT_EQ(manager->queryProcessCount(), 1u);
    manager->pauseAll();
    clock.advance(800);
    EXPECT_FALSE(future.isFinished());
    EXPECT_NE(test::processState(child), 'T');
    EXPECT_NE(test::processState(child), 0);
    manager->resumeAll();

    future.cancel();
    clock.advance(20);
    EXPECT_EQ(manager->queryProcessCount(), 0u);
    EXPECT_EQ(test::processState(child), 0);
    expectCleanedUp();
}

TEST_F(AddInQueryRunTest, AnAuthorisationGivesTheGrantOfItsOwnRequest) {
    install("cp \"$2\" " + seenPath("request.json") + "\n" +
            "printf '{\"requestID\":\"%s\",\"grant\":\"11111111-2222-3333-4444-555555555555\",\"error\":\"egal\"}' "
            "\"$id\" > response.json\n");
    std::vector<QString> links;
    for (int i = 0; i < 100; ++i)
        links.push_back(QStringLiteral("https://Music.Example.com/t/%1").arg(i));
    const auto grant = test::await(manager->authorize(links, provider()), &clock);
    ASSERT_TRUE(grant) << grant.error().message.toStdString();
    EXPECT_EQ(*grant, QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555")));
    const QJsonObject request = parseJson(read(seen(QStringLiteral("request.json"))))->toObject();
    EXPECT_EQ(request.value(QStringLiteral("action")).toString(), QStringLiteral("authorize-import"));
    EXPECT_EQ(request.value(QStringLiteral("query")).toString(), QString());
    EXPECT_EQ(request.value(QStringLiteral("sourceURLs")).toArray().size(), 100);
    EXPECT_EQ(request.value(QStringLiteral("sourceURLs")).toArray().at(99).toString(), links[99]);
    expectCleanedUp();

    struct Case {
        const char* what;
        QByteArray answer;
        QString message;
    };
    const std::vector<Case> cases{
        {"another request",
         "printf '{\"requestID\":\"00000000-0000-0000-0000-000000000001\",\"grant\":"
         "\"11111111-2222-3333-4444-555555555555\",\"error\":\"Sitzung abgelaufen.\"}' > response.json\n",
         QStringLiteral("Sitzung abgelaufen.")},
        {"no grant", "printf '{\"requestID\":\"%s\"}' \"$id\" > response.json\n",
         QStringLiteral("Der Import wurde nicht bestätigt.")},
    };
    for (const Case& c : cases) {
        install(c.answer);
        const auto refused = test::await(manager->authorize({kLink}, provider()), &clock);
        ASSERT_FALSE(refused) << c.what;
        EXPECT_EQ(refused.error().message, c.message) << c.what;
        expectCleanedUp();
    }
    // Not decodable: the decoder's own error.
    install("printf '{\"grant\":1}' > response.json\n");
    const auto broken = test::await(manager->authorize({kLink}, provider()), &clock);
    ASSERT_FALSE(broken);
    EXPECT_FALSE(broken.error().message.isEmpty());
}

}  // namespace
}  // namespace marovelle
