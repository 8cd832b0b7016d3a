#include <QCoreApplication>

#include "library/addins/InstalledAddIn.h"
#include "StoreFixture.h"

namespace marovelle::test {
namespace {

using Live = LibraryManager::LiveAddResult;

InstalledAddIn addIn(const QString& id, std::vector<QString> hosts, bool enabled = true) {
    InstalledAddIn a;
    a.id = id;
    a.manifest.id = id;
    a.manifest.sourceHosts = std::move(hosts);
    a.enabled = enabled;
    return a;
}

QString links(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("https://audio.example/track/%1").arg(i);
    return out.join(u'\n');
}

class LinksTest : public StoreFixture {
protected:
    LibraryManager& openLinks(bool automaticallyStart = false) {
        store.reset();
        LibraryManager::Options options;
        options.libraryPath = path;
        options.automaticallyStart = automaticallyStart;
        options.hooks.runImport = [this](const QUuid& id) { runs.push_back(id); };
        store = std::make_unique<LibraryManager>(settings, work, std::move(options));
        store->setAddInProviders([] {
            return std::vector<InstalledAddIn>{addIn(QStringLiteral("a"), {QStringLiteral("audio.example")}),
                                               addIn(QStringLiteral("off"), {QStringLiteral("off.example")}, false),
                                               addIn(QStringLiteral("b"), {QStringLiteral("twice.example")}),
                                               addIn(QStringLiteral("c"), {QStringLiteral("twice.example")})};
        });
        return *store;
    }
    std::vector<Job> open(int count) {
        std::vector<Job> out;
        for (int i = 0; i < count; ++i)
            out.push_back(Job::make(QStringLiteral("https://audio.example/open/%1").arg(i), QStringLiteral("open")));
        return out;
    }
    std::vector<QUuid> runs;
};

const QString refusal =
    QStringLiteral("Nicht alle Links passen zu genau einem aktiven Add-in. Prüfe die Adressen oder deine Add-ins.");

TEST_F(LinksTest, EachLinkBecomesAQueuedPlaceholderOfItsOwnWrite) {
    auto& s = openLinks();
    const qint64 revision = s.jobsRevision();
    EXPECT_EQ(s.addLinks(QStringLiteral("Hör dir https://audio.example/a?x=1, und (https://audio.example/b). an")), 2);
    ASSERT_EQ(s.jobs().size(), 2u);
    EXPECT_EQ(s.jobsRevision(), revision + 2);
    EXPECT_FALSE(s.lastMessage());
    for (const Job& j : s.jobs()) {
        EXPECT_EQ(j.title, QStringLiteral("Import über Add-in"));
        EXPECT_TRUE(j.isPlaceholder);
        EXPECT_FALSE(j.isImport);
        EXPECT_EQ(j.state, Job::State::queued);
        EXPECT_TRUE(j.addedAt);
    }
    EXPECT_EQ(s.jobs()[0].url, QStringLiteral("https://audio.example/a?x=1"));
    EXPECT_EQ(s.jobs()[1].url, QStringLiteral("https://audio.example/b"));
    EXPECT_TRUE(s.liveRequests().isEmpty());
    EXPECT_EQ(s.counts().queued, 2);
}

TEST_F(LinksTest, APasteIsQueuedWholeOrNotAtAll) {
    struct Case {
        const char* name;
        QString text;
        int queued;
    };
    const std::vector<Case> cases{
        {"no link", QStringLiteral("nur Text"), 0},
        {"disabled add-in", QStringLiteral("https://off.example/x"), 0},
        {"two add-ins for one host", QStringLiteral("https://twice.example/x"), 0},
        {"plain http", QStringLiteral("http://audio.example/x"), 0},
        {"two good, one unknown",
         QStringLiteral("https://audio.example/1 https://audio.example/2 https://unknown.example/3"), 0},
        {"101 links", links(101), 0},
        {"100 links", links(100), 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = openLinks();
        EXPECT_EQ(s.addLinks(c.text), c.queued);
        EXPECT_EQ(int(s.jobs().size()), c.queued);
        EXPECT_EQ(s.lastMessage(), c.queued ? std::nullopt : std::optional<QString>(refusal));
    }
}

TEST_F(LinksTest, LiveFieldQueuesUpToFourOpenImports) {
    struct Case {
        const char* name;
        int open;
        QString text;
        Live expected;
    };
    const std::vector<Case> cases{
        {"room for one", 3, QStringLiteral("https://audio.example/new"), {Live::added, 1}},
        {"full", 4, QStringLiteral("https://audio.example/new"), {Live::busy}},
        {"two would be five", 3, QStringLiteral("https://audio.example/1 https://audio.example/2"), {Live::busy}},
        {"no link", 0, QStringLiteral("kein Link"), {Live::noLink}},
        {"unknown host", 0, QStringLiteral("https://unknown.example/x"), {Live::missingTool}},
        {"101 links", 0, links(101), {Live::missingTool}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = openLinks();
        s.setJobs(open(c.open));
        EXPECT_EQ(s.liveAdd(c.text), c.expected);
        EXPECT_FALSE(s.lastMessage());
        const int added = c.expected.kind == Live::added ? c.expected.count : 0;
        EXPECT_EQ(int(s.jobs().size()), c.open + added);
        EXPECT_EQ(int(s.liveRequests().size()), added);
        if (added) {
            EXPECT_TRUE(s.liveRequests().contains(s.jobs().back().id));
        }
    }

    // A removed live request leaves the set.
    auto& s = openLinks();
    ASSERT_EQ(s.liveAdd(QStringLiteral("https://audio.example/x")), (Live{Live::added, 1}));
    s.removeFromLibrary({s.jobs().back().id});
    EXPECT_TRUE(s.liveRequests().isEmpty());
}

TEST_F(LinksTest, QueuedLinksAreStartedByThePump) {
    auto& s = openLinks(true);
    ASSERT_EQ(s.addLinks(QStringLiteral("https://audio.example/a")), 1);
    const QUuid id = s.jobs().front().id;
    EXPECT_EQ(s.job(id)->state, Job::State::resolving);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, std::vector<QUuid>{id});

    // Also when every link is skipped, the pump runs: here it starts nothing new.
    s.importViaAddIn({QStringLiteral("https://user:pw@audio.example/a"), QStringLiteral("ftp://audio.example/b")}, false);
    EXPECT_EQ(s.jobs().size(), 1u);
}

}  // namespace
}  // namespace marovelle::test
