#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "library/addins/AddInFixture.h"
#include "library/addins/AddInManager.h"
#include "library/addins/BundleFingerprint.h"
#include "platform/crypto/Sha256.h"
#include "platform/work/BackgroundWork.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

const QString kNotABundle = QStringLiteral("Wähle ein macOS-Add-in als signierte .app-Datei.");
const QString kBadSignature = QStringLiteral("Die Signatur des Add-ins ist ungültig. Es wurde nichts installiert.");
const QString kNeedsSignature = QStringLiteral("Das Add-in benötigt eine überprüfbare Developer-ID-Signatur.");
const QString kBadManifest = QStringLiteral("Das Add-in-Manifest fehlt oder ist zu groß.");
const QString kIdentity = QStringLiteral("Die Kennung des Add-ins stimmt nicht mit seiner Signatur überein.");
const QString kInstalled = QStringLiteral("Dieses Add-in ist bereits installiert. Entferne es vor einem Austausch.");
const QString kChanged = QStringLiteral("Das Add-in wurde während der Installation verändert.");
const QString kID = QStringLiteral("com.example.fetch");

class AddInVerifyTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Ed25519::KeyPair key = test::newKeyPair();
    QString bundle = test::makeBundle(dir.path(), kID);

    QString failure(bool allowLocal) const {
        const auto result = AddInManager::verifyBundle(bundle, allowLocal);
        EXPECT_FALSE(result);
        return result ? QString() : result.error().message;
    }
};

TEST_F(AddInVerifyTest, ASignedBundleNamesItsPublisherKey) {
    test::sign(bundle, key);
    const auto candidate = AddInManager::verifyBundle(bundle, false);
    ASSERT_TRUE(candidate) << candidate.error().message.toStdString();
    EXPECT_EQ(candidate->teamID, QString::fromLatin1(key.publicKey.toHex()));
    EXPECT_FALSE(candidate->localBundleHash);
    EXPECT_EQ(candidate->manifest.id, kID);
    QFile manifest(bundle + QStringLiteral("/Contents/Resources/MarovelleAddIn.json"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    EXPECT_EQ(candidate->manifestHash, Sha256::hex(*Sha256::hash(manifest.readAll())));

    // Accepting local add-ins changes nothing for a signed one; a second look differs in id only.
    auto again = AddInManager::verifyBundle(bundle, true);
    ASSERT_TRUE(again);
    EXPECT_NE(again->id, candidate->id);
    again->id = candidate->id;
    EXPECT_EQ(*again, *candidate);
}

TEST_F(AddInVerifyTest, AnUnsignedBundleIsALocalAddInOnlyWhenAllowed) {
    EXPECT_EQ(failure(false), kNeedsSignature);
    const auto local = AddInManager::verifyBundle(bundle, true);
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->teamID.isEmpty());
    EXPECT_EQ(local->localBundleHash, *bundleFingerprint(bundle));
}

TEST_F(AddInVerifyTest, AChangedOrForeignSignatureIsRefused) {
    test::sign(bundle, key);
    test::writeFile(bundle + QStringLiteral("/Contents/MacOS/fetch"), "#!/bin/sh\nexit 1\n",
                    test::executablePermissions);
    EXPECT_EQ(failure(true), kBadSignature);

    // A signature file that is no signature file at all.
    test::writeFile(AddInSignature::pathFor(bundle), "{}");
    EXPECT_EQ(failure(true), kBadSignature);

    // Signed again by someone else: valid, but it names another publisher.
    const Ed25519::KeyPair other = test::newKeyPair();
    test::sign(bundle, other);
    const auto candidate = AddInManager::verifyBundle(bundle, false);
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->teamID, QString::fromLatin1(other.publicKey.toHex()));
}

TEST_F(AddInVerifyTest, RefusesWhatIsNoBundle) {
    const QString upper = dir.path() + QStringLiteral("/Upper.APP");
    ASSERT_TRUE(QDir().rename(bundle, upper));
    EXPECT_EQ(AddInManager::verifyBundle(upper, true).error().message, kNotABundle);
    ASSERT_TRUE(QDir().rename(upper, bundle));

    // The executable is a link that leaves "Contents/MacOS".
    const QString executable = bundle + QStringLiteral("/Contents/MacOS/fetch");
    test::writeFile(dir.path() + QStringLiteral("/elsewhere"), "#!/bin/sh\n", test::executablePermissions);
    QFile::remove(executable);
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/elsewhere"), executable));
    EXPECT_EQ(failure(true), kNotABundle);
    QFile::remove(executable);
    EXPECT_EQ(failure(true), kNotABundle);
}

TEST_F(AddInVerifyTest, TheManifestMustBeInsideSmallAndMatchTheBundle) {
    const QString manifestPath = bundle + QStringLiteral("/Contents/Resources/MarovelleAddIn.json");
    QFile manifest(manifestPath);
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QByteArray original = manifest.readAll();
    manifest.close();

    QByteArray padded = original;
    padded.append(QByteArray(AddInManager::maxManifestBytes - original.size(), ' '));
    test::writeFile(manifestPath, padded);
    EXPECT_TRUE(AddInManager::verifyBundle(bundle, true));
    test::writeFile(manifestPath, padded + ' ');
    EXPECT_EQ(failure(true), kBadManifest);

    // A manifest that is a link to a file outside is refused even for a local add-in...
    test::writeFile(dir.path() + QStringLiteral("/outside.json"), original);
    QFile::remove(manifestPath);
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/outside.json"), manifestPath));
    EXPECT_FALSE(AddInManager::verifyBundle(bundle, true));

    // ...and a manifest for another id than the bundle's is an identity mismatch.
    bundle = test::makeBundle(dir.path(), kID, "exit 0\n", test::manifestObject(QStringLiteral("com.example.other")));
    EXPECT_EQ(failure(true), kIdentity);
}

class AddInInstallTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    BackgroundWork work;
    ManualClock clock;
    QString root() const { return dir.path() + QStringLiteral("/data/AddIns"); }
    QString source() const { return dir.path() + QStringLiteral("/src"); }
    Ed25519::KeyPair key = test::newKeyPair();

    QStringList entryFolders() const { return QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
};

TEST_F(AddInInstallTest, InstallsACopyAndRecordsThePublisherKey) {
    const QString bundle = test::makeBundle(source(), kID);
    test::sign(bundle, key);
    AddInManager manager(root(), work, clock);
    const auto candidate = test::await(manager.inspect(bundle, false));
    ASSERT_TRUE(candidate) << candidate.error().message.toStdString();
    const auto installed = test::await(manager.install(*candidate));
    ASSERT_TRUE(installed) << installed.error().message.toStdString();
    EXPECT_FALSE(manager.busy());

    ASSERT_EQ(manager.installed().size(), 1u);
    const InstalledAddIn& entry = manager.installed()[0];
    EXPECT_EQ(entry.id, kID);
    EXPECT_TRUE(entry.enabled);
    EXPECT_EQ(entry.teamID, QString::fromLatin1(key.publicKey.toHex()));
    EXPECT_FALSE(entry.localBundleHash);
    const QString copy = root() + u'/' + entry.folder + QStringLiteral("/Extension.app");
    EXPECT_TRUE(AddInManager::verifyBundle(copy, false));
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/Contents/MacOS/fetch")).isExecutable());
    EXPECT_EQ(AddInManager(root(), work, clock).installed(), manager.installed());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(root()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The same add-in again: refused before anything is created.
    const auto second = test::await(manager.install(*candidate));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, kInstalled);
    EXPECT_EQ(entryFolders().size(), 1);
}

TEST_F(AddInInstallTest, ALocalAddInKeepsItsFingerprint) {
    const QString bundle = test::makeBundle(source(), kID);
    AddInManager manager(root(), work, clock);
    const auto candidate = test::await(manager.inspect(bundle, true));
    ASSERT_TRUE(candidate);
    ASSERT_TRUE(test::await(manager.install(*candidate)));
    EXPECT_EQ(manager.installed().at(0).localBundleHash, candidate->localBundleHash);
    EXPECT_TRUE(manager.installed().at(0).teamID.isEmpty());
}

TEST_F(AddInInstallTest, ABundleChangedAfterVerificationLeavesNothingBehind) {
    const QString bundle = test::makeBundle(source(), kID);
    test::sign(bundle, key);
    AddInManager manager(root(), work, clock);
    const auto candidate = test::await(manager.inspect(bundle, false));
    ASSERT_TRUE(candidate);

    // Re-signed by another publisher between the user's decision and the copy.
    test::sign(bundle, test::newKeyPair());
    const auto installed = test::await(manager.install(*candidate));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message, kChanged);
    EXPECT_TRUE(manager.installed().empty());
    EXPECT_TRUE(entryFolders().isEmpty());
    EXPECT_FALSE(manager.busy());
}

TEST_F(AddInInstallTest, AFailedRegistrySaveLeavesNoFolder) {
    const QString bundle = test::makeBundle(source(), kID);
    AddInManager manager(root(), work, clock);
    const auto candidate = test::await(manager.inspect(bundle, true));
    ASSERT_TRUE(candidate);
    QDir().mkpath(root() + QStringLiteral("/registry.json"));
    const auto installed = test::await(manager.install(*candidate));
    ASSERT_FALSE(installed);
    EXPECT_TRUE(manager.installed().empty());
    EXPECT_EQ(entryFolders(), QStringList{QStringLiteral("registry.json")});
}

}  // namespace
}  // namespace marovelle
