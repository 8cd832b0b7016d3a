#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "library/addins/AddInFixture.h"
#include "library/addins/AddInManager.h"
#include "library/model/Coding.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

int mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QJsonObject entryObject(const QString& id, const QStringList& hosts = {QStringLiteral("music.example.com")},
                        bool enabled = true) {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("folder"), coding::uuidText(QUuid::createUuid())},
                       {QStringLiteral("manifest"), test::manifestObject(id, hosts)},
                       {QStringLiteral("teamID"), QString()},
                       {QStringLiteral("manifestHash"), QString(64, u'a')},
                       {QStringLiteral("enabled"), enabled}};
}

InstalledAddIn entry(const QString& id, const QStringList& hosts, bool enabled = true) {
    return *decode<InstalledAddIn>(entryObject(id, hosts, enabled));
}

class AddInRegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    BackgroundWork work;
    ManualClock clock;
    QString root() const { return dir.path() + QStringLiteral("/AddIns"); }
    void writeRegistry(const QJsonArray& entries) {
        test::writeFile(root() + QStringLiteral("/registry.json"), QJsonDocument(entries).toJson());
    }
};

TEST_F(AddInRegistryTest, LoadsCompleteEntriesAndDropsInconsistentOnes) {
    QJsonObject badFolder = entryObject(QStringLiteral("com.example.b"));
    badFolder.insert(QStringLiteral("folder"), QStringLiteral("x"));
    QJsonObject otherID = entryObject(QStringLiteral("com.example.c"));
    otherID.insert(QStringLiteral("id"), QStringLiteral("com.example.other"));
    QJsonObject withHash = entryObject(QStringLiteral("com.example.d"));
    withHash.insert(QStringLiteral("localBundleHash"), QString(64, u'b'));
    QJsonObject badManifest = entryObject(QStringLiteral("com.example.e"));
    badManifest.insert(QStringLiteral("manifest"),
                       test::manifestObject(QStringLiteral("com.example.e"), {QStringLiteral("nohost")}));
    writeRegistry({entryObject(QStringLiteral("com.example.a")), badFolder, otherID, withHash, badManifest});

    AddInManager manager(root(), work, clock);
    ASSERT_EQ(manager.installed().size(), 2u);
    EXPECT_EQ(manager.installed()[0].id, QStringLiteral("com.example.a"));
    EXPECT_FALSE(manager.installed()[0].localBundleHash);
    EXPECT_EQ(manager.installed()[1].localBundleHash, QString(64, u'b'));

    // Saving writes the kept entries only, compactly, private to the user; no key for an absent hash.
    ASSERT_TRUE(manager.saveRegistry(manager.installed()));
    QFile file(root() + QStringLiteral("/registry.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    EXPECT_FALSE(saved.contains('\n'));
    const QJsonArray array = QJsonDocument::fromJson(saved).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_FALSE(array[0].toObject().contains(QStringLiteral("localBundleHash")));
    EXPECT_EQ(mode(root() + QStringLiteral("/registry.json")), 0600);
}

TEST_F(AddInRegistryTest, OneIncompleteEntrySpoilsTheWholeRegistry) {
    QJsonObject incomplete = entryObject(QStringLiteral("com.example.b"));
    incomplete.remove(QStringLiteral("enabled"));
    writeRegistry({entryObject(QStringLiteral("com.example.a")), incomplete});
    AddInManager manager(root(), work, clock);
    EXPECT_TRUE(manager.installed().empty());
    // Nothing is rewritten on load.
    QFile file(root() + QStringLiteral("/registry.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("com.example.b"));
}

TEST_F(AddInRegistryTest, SwitchingAndRemovingSaveFirst) {
    QJsonObject twice = entryObject(QStringLiteral("com.example.a"));
    writeRegistry({entryObject(QStringLiteral("com.example.a")), entryObject(QStringLiteral("com.example.b")), twice});
    AddInManager manager(root(), work, clock);
    ASSERT_EQ(manager.installed().size(), 3u);
    const QString firstFolder = manager.installed()[0].folder;
    const QString otherFolder = manager.installed()[2].folder;
    QDir().mkpath(root() + u'/' + firstFolder + QStringLiteral("/Extension.app"));
    QDir().mkpath(root() + u'/' + otherFolder);

    manager.setEnabled(QStringLiteral("com.example.b"), false);
    EXPECT_FALSE(manager.installed()[1].enabled);
    EXPECT_FALSE(AddInManager(root(), work, clock).installed()[1].enabled);
    manager.setEnabled(QStringLiteral("com.example.none"), false);
    EXPECT_FALSE(manager.message());

    manager.remove(QStringLiteral("com.example.a"));
    ASSERT_EQ(manager.installed().size(), 1u);
    EXPECT_EQ(manager.installed()[0].id, QStringLiteral("com.example.b"));
    EXPECT_FALSE(QFileInfo::exists(root() + u'/' + firstFolder));
    EXPECT_TRUE(QFileInfo::exists(root() + u'/' + otherFolder));
    EXPECT_EQ(AddInManager(root(), work, clock).installed().size(), 1u);
}

TEST_F(AddInRegistryTest, AFailedSaveChangesNothing) {
    writeRegistry({entryObject(QStringLiteral("com.example.a"))});
    AddInManager manager(root(), work, clock);
    // A folder where the registry's temporary file would go makes the save fail.
    QFile::remove(root() + QStringLiteral("/registry.json"));
    QDir().mkpath(root() + QStringLiteral("/registry.json"));
    manager.setEnabled(QStringLiteral("com.example.a"), false);
    EXPECT_TRUE(manager.installed()[0].enabled);
    ASSERT_TRUE(manager.message());
    EXPECT_FALSE(manager.message()->isEmpty());
}

TEST(AddInLinks, FindsLinksAndTheirOneProvider) {
    const std::vector<InstalledAddIn> addIns{
        entry(QStringLiteral("com.example.a"), {QStringLiteral("a.example.com"), QStringLiteral("shared.example.com")}),
        entry(QStringLiteral("com.example.b"), {QStringLiteral("b.example.com"), QStringLiteral("shared.example.com")}),
        entry(QStringLiteral("com.example.off"), {QStringLiteral("off.example.com")}, false),
    };
    const QString text = QStringLiteral(
        "Hier (https://a.example.com/1), und https://a.example.com/1. Dazu \"https://A.EXAMPLE.COM/2\"<br> "
        "xhttps://a.example.com/3; https://shared.example.com/x https://sub.a.example.com/y "
        "HTTPS://a.example.com/4 http://a.example.com/5 https://a.example.com/6#t https://off.example.com/z");
    const auto resolved = AddInManager::resolveLinks(text, addIns);
    const std::vector<QString> links{
        QStringLiteral("https://a.example.com/1"),     QStringLiteral("https://A.EXAMPLE.COM/2"),
        QStringLiteral("https://a.example.com/3"),     QStringLiteral("https://shared.example.com/x"),
        QStringLiteral("https://sub.a.example.com/y"), QStringLiteral("http://a.example.com/5"),
        QStringLiteral("https://a.example.com/6#t"),   QStringLiteral("https://off.example.com/z")};
    EXPECT_EQ(resolved.links, links);
    const std::vector<QString> unmatched{
        QStringLiteral("https://shared.example.com/x"), QStringLiteral("https://sub.a.example.com/y"),
        QStringLiteral("http://a.example.com/5"), QStringLiteral("https://a.example.com/6#t"),
        QStringLiteral("https://off.example.com/z")};
    EXPECT_EQ(resolved.unmatched, unmatched);
    ASSERT_EQ(resolved.providers.size(), 1u);
    EXPECT_EQ(resolved.providers[0].id, QStringLiteral("com.example.a"));

    EXPECT_TRUE(AddInManager::resolveLinks(QStringLiteral("nichts hier"), addIns).links.empty());
}

TEST_F(AddInRegistryTest, ProviderNeedsExactlyOneEnabledAddIn) {
    writeRegistry({entryObject(QStringLiteral("com.example.a"), {QStringLiteral("shared.example.com")}),
                   entryObject(QStringLiteral("com.example.b"), {QStringLiteral("shared.example.com")})});
    AddInManager manager(root(), work, clock);
    EXPECT_FALSE(manager.provider(QStringLiteral("https://shared.example.com/x")));
    manager.setEnabled(QStringLiteral("com.example.b"), false);
    const auto provider = manager.provider(QStringLiteral("https://Shared.Example.com/x"));
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->id, QStringLiteral("com.example.a"));
    EXPECT_TRUE(manager.hasEnabledAddIn());
}

TEST_F(AddInRegistryTest, PauseWithoutProcessesOnlySetsTheFlagAndFinishForgetsCancellation) {
    AddInManager manager(root(), work, clock);
    manager.pauseAll();
    EXPECT_TRUE(manager.isPaused());
    manager.resumeAll();
    EXPECT_FALSE(manager.isPaused());

    const QUuid id = QUuid::createUuid();
    manager.storeGrant(id, QUuid::createUuid());
    QDir().mkpath(manager.requestFolder(id));
    manager.cancel(id);
    EXPECT_TRUE(manager.isCancelled(id));
    EXPECT_FALSE(manager.grant(id));
    manager.finish(id);
    EXPECT_FALSE(manager.isCancelled(id));
    EXPECT_FALSE(QFileInfo::exists(manager.requestFolder(id)));
    EXPECT_TRUE(manager.requestFolder(id).endsWith(coding::uuidText(id)));
}

}  // namespace
}  // namespace marovelle
