#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "library/addins/AddInCatalog.h"
#include "library/addins/AddInDownloadProgress.h"
#include "library/addins/AddInManifest.h"
#include "library/addins/AddInResponse.h"
#include "library/addins/AddInFixture.h"
#include "library/model/Coding.h"

namespace marovelle {
namespace {

const QString kManifestMessage =
    QStringLiteral("Das Add-in-Manifest ist ungültig oder benötigt eine andere Schnittstellenversion.");

AddInManifest validManifest() {
    return AddInManifest{1,
                         QStringLiteral("com.example.fetch"),
                         QStringLiteral("Fetch"),
                         QStringLiteral("1.0"),
                         QStringLiteral("Example"),
                         QStringLiteral("Fetches."),
                         QStringLiteral("https://example.com/"),
                         {QStringLiteral("import-audio")},
                         {QStringLiteral("example.com")},
                         std::nullopt};
}

TEST(AddInManifestValidation, FollowsTheRulesForEveryField) {
    struct Case {
        const char* what;
        std::function<void(AddInManifest&)> change;
        bool valid;
    };
    const std::vector<Case> cases{
        {"as built", [](AddInManifest&) {}, true},
        {"api 2", [](AddInManifest& m) { m.apiVersion = 2; }, false},
        {"id one label", [](AddInManifest& m) { m.id = QStringLiteral("example"); }, false},
        {"id upper case", [](AddInManifest& m) { m.id = QStringLiteral("com.Example"); }, false},
        {"id seven labels", [](AddInManifest& m) { m.id = QStringLiteral("a.b.c.d.e.f.g"); }, false},
        {"id six labels", [](AddInManifest& m) { m.id = QStringLiteral("a.b.c.d.e.f"); }, true},
        {"id later label starts with digit", [](AddInManifest& m) { m.id = QStringLiteral("com.9x-y"); }, true},
        {"id first label starts with digit", [](AddInManifest& m) { m.id = QStringLiteral("9com.x"); }, false},
        {"id trailing newline", [](AddInManifest& m) { m.id = QStringLiteral("com.x\n"); }, false},
        {"name 80", [](AddInManifest& m) { m.name = QString(80, u'n'); }, true},
        {"name 81", [](AddInManifest& m) { m.name = QString(81, u'n'); }, false},
        {"name 80 graphemes", [](AddInManifest& m) { m.name = QString::fromUtf8("e\xCC\x81").repeated(80); }, true},
        {"empty description", [](AddInManifest& m) { m.description.clear(); }, false},
        {"publisher with a tab", [](AddInManifest& m) { m.publisher = QStringLiteral("a\tb"); }, false},
        {"http website", [](AddInManifest& m) { m.website = QStringLiteral("http://example.com/"); }, false},
        {"import twice",
         [](AddInManifest& m) {
             m.capabilities = {QStringLiteral("import-audio"), QStringLiteral("import-audio")};
         },
         false},
        {"discover without import", [](AddInManifest& m) { m.capabilities = {QStringLiteral("discover-audio")}; },
         false},
        {"unknown capability",
         [](AddInManifest& m) {
             m.capabilities = {QStringLiteral("import-audio"), QStringLiteral("upload")};
         },
         false},
        {"all four",
         [](AddInManifest& m) {
             m.capabilities = {QStringLiteral("import-audio"), QStringLiteral("discover-audio"),
                               QStringLiteral("authorize-import"), QStringLiteral("import-progress")};
         },
         true},
        {"host upper case", [](AddInManifest& m) { m.sourceHosts = {QStringLiteral("Example.com")}; }, false},
        {"host one label", [](AddInManifest& m) { m.sourceHosts = {QStringLiteral("localhost")}; }, false},
        {"host double dot", [](AddInManifest& m) { m.sourceHosts = {QStringLiteral("a..b.com")}; }, false},
        {"host starts with dash", [](AddInManifest& m) { m.sourceHosts = {QStringLiteral("-a.com")}; }, false},
        {"host ends with dash", [](AddInManifest& m) { m.sourceHosts = {QStringLiteral("a.com-")}; }, false},
        {"host dash inside", [](AddInManifest& m) { m.sourceHosts = {QStringLiteral("my-music.example.com")}; }, true},
        {"no hosts", [](AddInManifest& m) { m.sourceHosts.clear(); }, false},
        {"31 hosts", [](AddInManifest& m) { m.sourceHosts = std::vector<QString>(31, QStringLiteral("a.com")); },
         false},
        {"invalid discovery",
         [](AddInManifest& m) {
             m.discovery = AddInDiscoveryPresentation{{}, {}, {}, std::nullopt, std::nullopt};
         },
         false},
        {"valid discovery",
         [](AddInManifest& m) {
             m.discovery = AddInDiscoveryPresentation{
                 {{QStringLiteral("de"), QStringLiteral("Suche")}}, {}, {}, std::nullopt, std::nullopt};
         },
         true},
    };
    for (const Case& c : cases) {
        AddInManifest manifest = validManifest();
        c.change(manifest);
        const auto result = manifest.validate();
        EXPECT_EQ(result.has_value(), c.valid) << c.what;
        if (!result) {
            EXPECT_EQ(result.error().message, kManifestMessage) << c.what;
        }
    }
}

TEST(AddInPresentationValidation, LimitsCountsAndTexts) {
    const AddInTextTable one{{QStringLiteral("de"), QStringLiteral("Suche")}};
    AddInDiscoveryPresentation p{one, {}, std::vector<QString>(6, QStringLiteral("x")), std::nullopt, std::nullopt};
    EXPECT_TRUE(p.isValid());
    p.examples.push_back(QStringLiteral("x"));
    EXPECT_FALSE(p.isValid());
    p.examples.clear();
    p.liveLabels = AddInTextTable{{QStringLiteral("de"), QString(301, u'x')}};
    EXPECT_FALSE(p.isValid());
    p.liveLabels = AddInTextTable{{QStringLiteral("de"), QStringLiteral("a") + QChar(u'\0')}};
    EXPECT_FALSE(p.isValid());
    p.liveLabels.reset();
    p.notices = AddInTextTable{{QStringLiteral("de"), QString()}};
    EXPECT_FALSE(p.isValid());
}

TEST(AddInProgressValidation, PhasesAndRanges) {
    AddInDownloadProgress p{QUuid::createUuid(), QStringLiteral("downloading"), 1.0, 0.0, 4294967296.0, 1e12, 86400.0};
    EXPECT_TRUE(p.isValid());
    auto with = [&](auto change) {
        AddInDownloadProgress copy = p;
        change(copy);
        return copy.isValid();
    };
    EXPECT_FALSE(with([](auto& c) { c.fraction = 1.0001; }));
    EXPECT_FALSE(with([](auto& c) { c.downloaded = -1.0; }));
    EXPECT_FALSE(with([](auto& c) { c.total = 4294967297.0; }));
    EXPECT_FALSE(with([](auto& c) { c.eta = 86400.5; }));
    EXPECT_FALSE(with([](auto& c) { c.speed = std::numeric_limits<double>::infinity(); }));
    EXPECT_FALSE(with([](auto& c) { c.phase = QStringLiteral("Complete"); }));
    EXPECT_TRUE(with([](auto& c) { c.phase = QStringLiteral("complete"); }));
}

TEST(AddInCatalogValidation, RefusesTheWholeCatalogForOneBadItem) {
    const QUuid id = QUuid::createUuid();
    const AddInManifest manifest = validManifest();
    const auto item = [](const QString& link) {
        return AddInCatalogItem{link, QStringLiteral("Titel"), std::nullopt, 120.0, std::nullopt, true};
    };
    AddInCatalog catalog{1, id, QStringLiteral("Treffer"), std::nullopt, {}, false, std::nullopt};
    for (int i = 0; i < 100; ++i)
        catalog.items.push_back(item(QStringLiteral("https://EXAMPLE.com/%1").arg(i)));
    EXPECT_TRUE(catalog.validate(id, manifest));
    EXPECT_FALSE(catalog.validate(QUuid::createUuid(), manifest));

    const QString invalid = QStringLiteral("Die Suchantwort des Add-ins ist ungültig.");
    auto withItem = [&](const AddInCatalogItem& extra) {
        AddInCatalog copy = catalog;
        copy.items.back() = extra;
        return copy.validate(id, manifest);
    };
    EXPECT_EQ(withItem(item(QStringLiteral("https://www.example.com/x"))).error().message, invalid);
    EXPECT_EQ(withItem(item(QStringLiteral("https://EXAMPLE.com/0"))).error().message, invalid);
    AddInCatalogItem longDuration = item(QStringLiteral("https://example.com/z"));
    longDuration.duration = 86400.1;
    EXPECT_EQ(withItem(longDuration).error().message, invalid);

    AddInCatalog tooMany = catalog;
    tooMany.items.push_back(item(QStringLiteral("https://example.com/new")));
    EXPECT_FALSE(tooMany.validate(id, manifest));

    catalog.error = QStringLiteral("Anmeldung nötig");
    EXPECT_EQ(catalog.validate(id, manifest).error().message, QStringLiteral("Anmeldung nötig"));
    catalog.error = QString();
    EXPECT_EQ(catalog.validate(id, manifest).error().message, QString());
}

class AcceptedFilesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QUuid id = QUuid::createUuid();
    QString out() const { return dir.path() + QStringLiteral("/out"); }
    void SetUp() override { QDir().mkpath(out()); }

    std::expected<std::vector<AddInResponse::AcceptedFile>, AddInFailure> accept(
        std::vector<AddInResponse::File> files) const {
        return AddInResponse{1, id, std::move(files)}.acceptedFiles(out(), id);
    }
    static AddInResponse::File file(const QString& path, std::optional<QString> link = std::nullopt) {
        return {path, std::move(link)};
    }
};

TEST_F(AcceptedFilesTest, AcceptsPlainAudioFilesInsideTheFolder) {
    test::writeFile(out() + QStringLiteral("/a.mp3"), "ID3");
    test::writeFile(out() + QStringLiteral("/sub/B.FLAC"), "fLaC");
    const auto accepted = accept({file(QStringLiteral("./a.mp3"), QStringLiteral("https://example.com/a")),
                                  file(QStringLiteral("sub/./B.FLAC"))});
    ASSERT_TRUE(accepted) << accepted.error().message.toStdString();
    const QString root = QDir(out()).canonicalPath();
    ASSERT_EQ(accepted->size(), 2u);
    EXPECT_EQ(accepted->at(0),
              (AddInResponse::AcceptedFile{root + QStringLiteral("/a.mp3"), QStringLiteral("https://example.com/a")}));
    EXPECT_EQ(accepted->at(1).location, root + QStringLiteral("/sub/B.FLAC"));
}

TEST_F(AcceptedFilesTest, RefusesWhatIsNoPlainLocalAudioFile) {
    test::writeFile(out() + QStringLiteral("/a.mp3"), "ID3");
    test::writeFile(out() + QStringLiteral("/empty.mp3"), "");
    test::writeFile(out() + QStringLiteral("/notes.txt"), "text");
    test::writeFile(dir.path() + QStringLiteral("/outside.mp3"), "ID3");
    test::writeFile(out() + QStringLiteral("/linked.mp3"), "ID3");
    ASSERT_EQ(::link(QFile::encodeName(out() + QStringLiteral("/linked.mp3")).constData(),
                     QFile::encodeName(dir.path() + QStringLiteral("/second.mp3")).constData()),
              0);
    QFile::link(dir.path() + QStringLiteral("/outside.mp3"), out() + QStringLiteral("/escape.mp3"));

    const QString badPath = QStringLiteral("Das Add-in hat einen unzulässigen Dateipfad geliefert.");
    const QString badFile = QStringLiteral("Das Add-in hat keine zulässige lokale Audiodatei geliefert.");
    const QString mismatch = QStringLiteral("Die Antwort des Add-ins passt nicht zum Auftrag.");
    struct Case {
        const char* what;
        std::vector<AddInResponse::File> files;
        QString message;
    };
    const std::vector<Case> cases{
        {"no files", {}, mismatch},
        {"101 files", std::vector<AddInResponse::File>(101, file(QStringLiteral("a.mp3"))), mismatch},
        {"absolute", {file(out() + QStringLiteral("/a.mp3"))}, badPath},
        {"climbs out", {file(QStringLiteral("../outside.mp3"))}, badPath},
        {"too long", {file(QString(1025, u'a'))}, badPath},
        {"empty file", {file(QStringLiteral("empty.mp3"))}, badFile},
        {"not audio", {file(QStringLiteral("notes.txt"))}, badFile},
        {"hard link", {file(QStringLiteral("linked.mp3"))}, badFile},
        {"link out of the folder", {file(QStringLiteral("escape.mp3"))}, badFile},
        {"same file twice", {file(QStringLiteral("a.mp3")), file(QStringLiteral("./a.mp3"))}, badFile},
        {"bad link", {file(QStringLiteral("a.mp3"), QStringLiteral("http://example.com/a"))}, badFile},
    };
    for (const Case& c : cases) {
        const auto result = accept(c.files);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().message, c.message) << c.what;
    }
    // Another request's answer.
    const AddInResponse other{1, QUuid::createUuid(), {file(QStringLiteral("a.mp3"))}};
    EXPECT_EQ(other.acceptedFiles(out(), id).error().message, mismatch);
    // A file that is not there is the file system's error, not a refusal of ours.
    const auto missing = accept({file(QStringLiteral("missing.mp3"))});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message, badFile);
    EXPECT_FALSE(missing.error().message.isEmpty());
}

}  // namespace
}  // namespace marovelle
