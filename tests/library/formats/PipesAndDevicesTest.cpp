// The readers of files a user picks or an import meets take only regular files: a pipe
// with no writer or a device behind a name must be refused at once, never waited on.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include "library/addins/PlaylistExchangeFile.h"
#include "library/formats/Id3Tags.h"
#include "library/formats/RekordboxLibrary.h"
#include "library/formats/RekordboxTimeShift.h"
#include "support/TestSupport.h"

using namespace marovelle;

namespace {

// A pipe and a link to /dev/zero, both named with `suffix`.
std::pair<QString, QString> pipeAndDevice(const QString& suffix) {
    const QString folder = test::tempRoot() + QStringLiteral("/pipes-and-devices");
    QDir().mkpath(folder);
    const QString pipe = folder + QStringLiteral("/pipe.") + suffix;
    const QString device = folder + QStringLiteral("/zero.") + suffix;
    if (!QFile::exists(pipe)) {
        EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    }
    if (!QFile::exists(device)) {
        EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    }
    return {pipe, device};
}

}  // namespace

TEST(PipesAndDevices, ReadersRefuseThemWithoutWaiting) {
    const QString mp3Refusal = QStringLiteral("Die MP3-Datei ist keine reguläre Datei und wird nicht gelesen.");
    struct Reader {
        const char* what;
        const char* suffix;
        std::function<QString(const QString&)> refusal;  // empty: it was read
        QString expected;
    };
    const Reader readers[] = {
        {"exchange file", "marovelleplaylist",
         [](const QString& path) {
             const auto read = PlaylistExchangeFile::read(path);
             return read ? QString() : PlaylistExchangeFile::message(read.error());
         },
         QStringLiteral("Die Playlist-Datei ist keine reguläre Datei und wird nicht gelesen.")},
        {"tags", "mp3",
         [](const QString& path) {
             const auto read = MP3Tags::read(path);
             return read ? QString() : read.error().message;
         },
         mp3Refusal},
        {"fingerprint", "mp3",
         [](const QString& path) {
             const auto read = MP3Tags::fingerprint(path);
             return read ? QString() : read.error().message;
         },
         mp3Refusal},
        {"rekordbox", "xml",
         [](const QString& path) {
             const auto read = RekordboxLibrary::readFile(path);
             return read ? QString() : read.error().description();
         },
         QString()},
    };
    for (const Reader& reader : readers) {
        const auto [pipe, device] = pipeAndDevice(QString::fromLatin1(reader.suffix));
        for (const QString& path : {pipe, device}) {
            const QString refusal = reader.refusal(path);
            const QString expected = reader.expected.isEmpty()
                                         ? QStringLiteral("Die Datei ließ sich nicht lesen: ") + QFileInfo(path).fileName()
                                         : reader.expected;
            EXPECT_EQ(refusal, expected) << reader.what << " " << path.toStdString();
        }
    }
    // The time shift of a rekordbox import reads MP3 headers too: nothing to shift.
    const auto [pipe, device] = pipeAndDevice(QStringLiteral("mp3"));
    EXPECT_EQ(mp3TimeShift(pipe), 0);
    EXPECT_EQ(mp3TimeShift(device), 0);
}
