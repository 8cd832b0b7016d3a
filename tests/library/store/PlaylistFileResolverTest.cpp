#include <QCoreApplication>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <algorithm>

#include "library/store/PlaylistFileResolver.h"
#include "library/store/StoreFixture.h"
#include "platform/crypto/Sha256.h"

namespace marovelle {
namespace {

// Identity of a test file: the hash of its content, valid in form.
std::optional<AudioIdentity> contentIdentity(const QString& path, const PlaylistFileResolver::Cancelled&) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("broken"))
        return std::nullopt;
    return AudioIdentity{QString(AudioIdentity::currentVersion), Sha256::hex(*Sha256::hash(bytes)), bytes.size(), 10, 5};
}

std::vector<QString> walk(const QString& location, int limit, const PlaylistFileResolver::Cancelled&) {
    std::vector<QString> files;
    if (QFileInfo(location).isFile())
        return {location};
    QDirIterator it(location, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext() && int(files.size()) < limit)
        files.push_back(it.next());
    std::sort(files.begin(), files.end());
    return files;
}

class PlaylistFileResolverTest : public test::StoreFixture {
protected:
    QString file(const QString& name, const QByteArray& content) {
        const QString path = QDir(folder).filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, content);
        return path;
    }
    UserPlaylist received(LibraryManager& library, const std::vector<QByteArray>& contents) {
        std::vector<SocialTrack> references;
        for (const QByteArray& c : contents) {
            SocialTrack r;
            r.id = QString::fromLatin1(c);
            r.title = QString::fromLatin1(c);
            r.artist = QStringLiteral("Artist");
            r.audio_identity = contentIdentity(file(QStringLiteral("ref/") + r.title, c), {});
            QFile::remove(QDir(folder).filePath(QStringLiteral("ref/") + r.title));
            references.push_back(r);
        }
        return *library.playlist(library.adoptSharedPlaylist(QStringLiteral("Received"), references, std::nullopt));
    }
    static bool waitUntilIdle(PlaylistFileResolver& resolver) {
        return QTest::qWaitFor([&] { return !resolver.running(); }, 5000);
    }
};

TEST_F(PlaylistFileResolverTest, FindsCopiesUnderOtherNames) {
    LibraryManager& library = open();
    const UserPlaylist playlist = received(library, {"one", "two"});
    file(QStringLiteral("music/a/renamed.mp3"), "one");
    file(QStringLiteral("music/b/other.mp3"), "different");
    file(QStringLiteral("music/b/not-mp3.flac"), "two");
    file(QStringLiteral("music/c/broken.mp3"), "broken");
    PlaylistFileResolver resolver(work, {walk, contentIdentity});
    resolver.start({QDir(folder).filePath(QStringLiteral("music"))}, playlist, library);
    EXPECT_TRUE(resolver.running());
    ASSERT_TRUE(waitUntilIdle(resolver));
    EXPECT_EQ(resolver.found(), 1);
    EXPECT_EQ(resolver.checked(), 3);
    EXPECT_EQ(resolver.message(),
              u"Einige Dateien konnten nicht geprüft werden. Wähle bei Bedarf einen anderen Ordner.");
    EXPECT_EQ(library.playlist(playlist.id)->trackIDs.size(), 1u);
}

TEST_F(PlaylistFileResolverTest, EndsEarlyWhenEverythingIsFoundAndExaminesAFileOnce) {
    LibraryManager& library = open();
    const UserPlaylist playlist = received(library, {"one"});
    const QString found = file(QStringLiteral("music/a.mp3"), "one");
    file(QStringLiteral("music/b.mp3"), "unrelated");
    PlaylistFileResolver resolver(work, {walk, contentIdentity});
    resolver.start({found, found}, playlist, library);
    ASSERT_TRUE(waitUntilIdle(resolver));
    EXPECT_EQ(resolver.checked(), 1);
    EXPECT_EQ(resolver.message(), u"Passende Dateien verbunden. Deine DJ-Vorbereitung ist dabei.");
}

TEST_F(PlaylistFileResolverTest, LiveModeAndCancel) {
    LibraryManager& library = open();
    const UserPlaylist playlist = received(library, {"one"});
    file(QStringLiteral("music/x.m4a"), "one");
    PlaylistFileResolver resolver(work, {walk, contentIdentity});
    library.setLiveMode(true);
    resolver.start({folder}, playlist, library);
    EXPECT_FALSE(resolver.running());
    EXPECT_FALSE(resolver.message());
    library.setLiveMode(false);

    resolver.start({QDir(folder).filePath(QStringLiteral("music"))}, playlist, library);
    ASSERT_TRUE(waitUntilIdle(resolver));
    EXPECT_EQ(resolver.message(),
              u"Hier gibt es keine weiteren exakten Treffer. Probiere einen anderen Ordner oder Datenträger.");

    resolver.start({QDir(folder).filePath(QStringLiteral("music"))}, playlist, library);
    resolver.cancel();
    EXPECT_FALSE(resolver.running());
    EXPECT_FALSE(resolver.message());
    work.shutdown();  // the cancelled search's file work has ended
    QCoreApplication::processEvents();
    EXPECT_FALSE(resolver.message());  // and sets nothing
}

}  // namespace
}  // namespace marovelle
