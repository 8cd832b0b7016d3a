#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "library/addins/AddInFixture.h"
#include "library/addins/BundleFingerprint.h"
#include "platform/crypto/Sha256.h"

namespace marovelle {
namespace {

const QString kRefused = QStringLiteral("Das lokale Add-in enthält unzulässige Dateien oder ist größer als 256 MB.");

class BundleFingerprintTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString bundle() const { return dir.path() + QStringLiteral("/B.app"); }
    void SetUp() override { QDir().mkpath(bundle()); }
    QString fingerprint() const {
        const auto result = bundleFingerprint(bundle());
        EXPECT_TRUE(result) << result.error().message.toStdString();
        return result.value_or(QString());
    }
    QString refusal() const {
        const auto result = bundleFingerprint(bundle());
        EXPECT_FALSE(result);
        return result ? QString() : result.error().message;
    }
};

TEST_F(BundleFingerprintTest, HashesSortedHeadersAndBytes) {
    EXPECT_EQ(fingerprint(), Sha256::hex(*Sha256::hash(QByteArray())));

    test::writeFile(bundle() + QStringLiteral("/Contents/Info.json"), "1234",
                    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(bundle() + QStringLiteral("/Contents"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Folders come first by path order and carry size 0 and no bytes.
    const QByteArray expected =
        QByteArray(R"(["Contents","directory","448","0"])") + R"(["Contents\/Info.json","file","420","4"])" + "1234";
    EXPECT_EQ(fingerprint(), Sha256::hex(*Sha256::hash(expected)));
}

TEST_F(BundleFingerprintTest, ChangesWithPermissionsButNotWithTimes) {
    const QString file = bundle() + QStringLiteral("/Contents/MacOS/run");
    test::writeFile(file, "#!/bin/sh\n", test::executablePermissions);
    const QString before = fingerprint();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-3), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(fingerprint(), before);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_NE(fingerprint(), before);
}

TEST_F(BundleFingerprintTest, RefusesLinksHardLinksAndSpecialFiles) {
    test::writeFile(bundle() + QStringLiteral("/a"), "a");
    ASSERT_TRUE(QFile::link(bundle() + QStringLiteral("/a"), bundle() + QStringLiteral("/inner-link")));
    EXPECT_EQ(refusal(), kRefused);
    QFile::remove(bundle() + QStringLiteral("/inner-link"));
    fingerprint();

    ASSERT_EQ(::link(QFile::encodeName(bundle() + QStringLiteral("/a")).constData(),
                     QFile::encodeName(dir.path() + QStringLiteral("/hard")).constData()),
              0);
    EXPECT_EQ(refusal(), kRefused);
    QFile::remove(dir.path() + QStringLiteral("/hard"));

    ASSERT_EQ(::mkfifo(QFile::encodeName(bundle() + QStringLiteral("/pipe")).constData(), 0600), 0);
    EXPECT_EQ(refusal(), kRefused);
}

TEST_F(BundleFingerprintTest, CountsEntriesBeforeReadingAnything) {
    for (int i = 0; i < 9999; ++i)
        test::writeFile(bundle() + QStringLiteral("/f%1").arg(i), "");
    test::writeFile(bundle() + QStringLiteral("/last"), "x");
    EXPECT_EQ(fingerprint().size(), 64);
    // The 10,001st entry is an unreadable file: refusal comes from the count, not the read.
    test::writeFile(bundle() + QStringLiteral("/zz"), "secret", QFile::WriteOwner);
    EXPECT_EQ(refusal(), kRefused);
}

TEST_F(BundleFingerprintTest, LimitsTheTotalSize) {
    const QString big = bundle() + QStringLiteral("/big");
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(bundleLimits::maxTotalBytes - 1));
    f.close();
    test::writeFile(bundle() + QStringLiteral("/one"), "1");
    EXPECT_EQ(fingerprint().size(), 64);
    test::writeFile(bundle() + QStringLiteral("/two"), "2");
    EXPECT_EQ(refusal(), kRefused);
}

TEST_F(BundleFingerprintTest, UnreadableFilesPassTheSystemErrorOn) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    test::writeFile(bundle() + QStringLiteral("/locked"), "x", QFile::WriteOwner);
    const QString message = refusal();
    EXPECT_NE(message, kRefused);
    EXPECT_FALSE(message.isEmpty());
}

}  // namespace
}  // namespace marovelle
