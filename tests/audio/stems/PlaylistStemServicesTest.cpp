#include "audio/stems/PlaylistStemServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "audio/stems/StemCacheFixture.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

namespace FE = PlaylistFolderExport;

TEST(PlaylistStemServicesTest, AFolderExportCarriesThePlannedStemsAndRefusesASetReplacedSince) {
    QTemporaryDir dir(test::tempRoot() + QStringLiteral("/stem-export-XXXXXX"));
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString path = dir.filePath(QStringLiteral("Track.wav"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64, 'x'));
    file.close();
    Job job = Job::make(path, QStringLiteral("Track"));
    job.state = Job::State::done;
    job.outputPath = path;
    const QString folder = *StemAudio::cacheFolder(path, StemAudio::Quality::studio, data);
    test::writeSet(folder, test::tone(3), StemAudio::Quality::studio);

    const FE::StemServices stems = playlistStemServices(data);
    const auto lists = FE::makePlan({{QStringLiteral("Set"), {job}, {}}}, stems);
    ASSERT_TRUE(lists);
    ASSERT_EQ(FE::stemItemCount(*lists), 1);
    const QString first = dir.filePath(QStringLiteral("first"));
    QDir().mkpath(first);
    const auto exported = FE::exportLists(*lists, first, true, {}, {stems, {}, {}});
    ASSERT_TRUE(exported) << exported.error().description.toStdString();
    const QDir stemRoot(*exported + QStringLiteral("/Stems"));
    const QStringList folders = stemRoot.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders, QStringList{QStringLiteral("001 - Track")});
    EXPECT_EQ(QDir(stemRoot.filePath(folders[0])).entryList(QDir::Files, QDir::Name),
              (QStringList{"Bass.wav", "Drums.wav", "Music.wav", "Vocals.wav"}));

    // Same length, other samples: what was planned is no longer there, and nothing is left behind.
    test::writeSet(folder, test::tone(3, 0.25), StemAudio::Quality::studio);
    const QString second = dir.filePath(QStringLiteral("second"));
    QDir().mkpath(second);
    EXPECT_FALSE(FE::exportLists(*lists, second, true, {}, {stems, {}, {}}));
    EXPECT_TRUE(QDir(second).isEmpty());
}

}  // namespace
}  // namespace marovelle
