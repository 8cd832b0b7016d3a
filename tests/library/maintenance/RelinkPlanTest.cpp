#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "library/maintenance/LibraryRelink.h"
#include "library/store/StoreFixture.h"

namespace marovelle {
namespace {

using Reason = RelinkPlan::Reason;
using Status = RelinkPlan::Status;

RelinkDraft::Item item(std::optional<double> duration, std::vector<RelinkDraft::Tier> tiers,
                       std::optional<QString> path = QStringLiteral("/old/House/a.mp3"),
                       std::optional<AudioIdentity> identity = std::nullopt) {
    RelinkTrack t{QUuid::createUuid(), QStringLiteral("T"), std::nullopt, duration, path, identity, {}};
    return {t, std::move(tiers), false};
}

RelinkPlan planOf(std::vector<RelinkDraft::Item> items, const QHash<QString, double>& lengths,
                  const QHash<QString, AudioIdentity>& identities = {},
                  std::optional<RelinkPlan::Move> move = std::nullopt) {
    RelinkDraft draft{std::move(items), move, 7};
    return LibraryRelink::plan(
        draft, QStringLiteral("/new"),
        [&](const QString& p) { return lengths.contains(p) ? std::optional(lengths.value(p)) : std::nullopt; },
        [&](const QString& p) {
            return identities.contains(p) ? std::optional(identities.value(p)) : std::nullopt;
        });
}

TEST(RelinkPlanTest, LengthsDecideWithinOneSecond) {
    const auto fits = planOf({item(240.0, {{Reason::sameName, {"/n/a.mp3"}}})}, {{"/n/a.mp3", 241.0}});
    EXPECT_EQ(fits.entries[0].status, Status::found);
    EXPECT_TRUE(fits.entries[0].verified);

    const auto longer = planOf({item(240.0, {{Reason::sameName, {"/n/a.mp3"}}})}, {{"/n/a.mp3", 241.5}});
    EXPECT_EQ(longer.entries[0].status, Status::notFound);
    EXPECT_EQ(longer.entries[0].reason, Reason::otherLength);

    const auto unknown = planOf({item(std::nullopt, {{Reason::sameName, {"/n/a.mp3"}}})}, {});
    EXPECT_EQ(unknown.entries[0].status, Status::found);
    EXPECT_FALSE(unknown.entries[0].verified);
    const auto similarOnly = planOf({item(std::nullopt, {{Reason::similarName, {"/n/x.mp3"}}})}, {});
    EXPECT_EQ(similarOnly.entries[0].status, Status::notFound);
    EXPECT_EQ(similarOnly.entries[0].reason, Reason::noMatch);
}

TEST(RelinkPlanTest, SeveralCandidatesAreSeparatedByAudioThenFolder) {
    const AudioIdentity own{QString(AudioIdentity::currentVersion), QString(64, u'a'), 10, 10, 240};
    AudioIdentity other = own;
    other.sha256 = QString(64, u'b');
    const auto byAudio = planOf({item(240.0, {{Reason::sameName, {"/n/1/a.mp3", "/n/2/a.mp3"}}}, "/o/a.mp3", own)},
                                {{"/n/1/a.mp3", 240}, {"/n/2/a.mp3", 240}},
                                {{"/n/1/a.mp3", other}, {"/n/2/a.mp3", own}});
    EXPECT_EQ(byAudio.entries[0].reason, Reason::sameAudio);
    EXPECT_EQ(byAudio.entries[0].target, QStringLiteral("/n/2/a.mp3"));
    EXPECT_EQ(byAudio.entries[0].identity, own);
    EXPECT_EQ(byAudio.changes({}, {}).front().identity, own);

    const auto byFolder =
        planOf({item(240.0, {{Reason::sameName, {"/n/Other/a.mp3", "/n/House/a.mp3"}}})}, {});
    EXPECT_EQ(byFolder.entries[0].target, QStringLiteral("/n/House/a.mp3"));
    EXPECT_EQ(byFolder.entries[0].reason, Reason::sameName);

    const auto tie = planOf({item(240.0, {{Reason::sameName, {"/y/House/a.mp3", "/x/House/a.mp3"}}})}, {});
    EXPECT_EQ(tie.entries[0].status, Status::ambiguous);
    EXPECT_EQ(tie.entries[0].options, (std::vector<QString>{"/x/House/a.mp3", "/y/House/a.mp3"}));
    EXPECT_EQ(LibraryRelink::sortPaths({"/m/Track 10.mp3", "/m/track 2.mp3"}),
              (std::vector<QString>{"/m/track 2.mp3", "/m/Track 10.mp3"}));
}

TEST(RelinkPlanTest, SharedTargetsAndTheMoveAreConfirmed) {
    auto shared = planOf({item(std::nullopt, {{Reason::sameName, {"/n/a.mp3"}}}, "/o/1/a.mp3"),
                          item(std::nullopt, {{Reason::sameName, {"/n/a.mp3"}}}, "/o/2/a.mp3"),
                          item(std::nullopt, {{Reason::sameName, {"/n/b.mp3"}}}, "/o/b.mp3"),
                          item(std::nullopt, {{Reason::sameName, {"/n/b.mp3"}}}, "/o/B.mp3")},
                         {});
    EXPECT_EQ(shared.entries[0].reason, Reason::sharedTarget);
    EXPECT_EQ(shared.entries[1].options, std::vector<QString>{"/n/a.mp3"});
    EXPECT_EQ(shared.entries[2].status, Status::found);  // duplicates of one file share a claim
    EXPECT_EQ(shared.ambiguousEntries().size(), 2u);
    EXPECT_EQ(shared.foundEntries().size(), 2u);

    QHash<QUuid, QString> choices{{shared.entries[0].id, "/n/a.mp3"}, {shared.entries[2].id, "/ignored.mp3"}};
    const auto changes = shared.changes({shared.entries[3].id, shared.entries[1].id}, choices);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].to, QStringLiteral("/n/a.mp3"));
    EXPECT_EQ(changes[1].to, QStringLiteral("/n/b.mp3"));

    const RelinkPlan::Move move{"/o", "/n", 9};
    const auto one = planOf({item(std::nullopt, {{Reason::movedFolder, {"/n/a.mp3"}}}, "/o/a.mp3"),
                             item(std::nullopt, {{Reason::sameName, {"/z/b.mp3"}}}, "/o/b.mp3")},
                            {}, {}, move);
    EXPECT_FALSE(one.move);
    const auto two = planOf({item(std::nullopt, {{Reason::movedFolder, {"/n/a.mp3"}}}, "/o/a.mp3"),
                             item(std::nullopt, {{Reason::movedFolder, {"/n/b.mp3"}}}, "/o/b.mp3")},
                            {}, {}, move);
    ASSERT_TRUE(two.move);
    EXPECT_EQ(two.move->count, 2);
    EXPECT_EQ(two.scanned, 7);
}

TEST(RelinkPlanTest, ParallelMeasuringReportsEveryTwentyAndTheLast) {
    LibraryRelink::StopFlag stop;
    LibraryRelink::DurationCheck check;
    check.stop = &stop;
    for (int i = 0; i < 45; ++i)
        check.paths.push_back(QStringLiteral("/p/%1.mp3").arg(i));
    check.measure = [](const QString& p) { return p.endsWith(QLatin1StringView("0.mp3")) ? std::nullopt : std::optional(1.0); };
    std::vector<int> reports;
    check.progress = [&](int n) { reports.push_back(n); };
    for (qsizetype i = 0; i < 45; ++i)
        LibraryRelink::checkDurationAt(i, check);
    EXPECT_EQ(reports, (std::vector<int>{20, 40, 45}));
    EXPECT_EQ(check.lengths.size(), 40);
    stop.stop();
    LibraryRelink::checkDurationAt(0, check);
    EXPECT_EQ(check.completed, 45);
}

class RelinkStoreTest : public test::StoreFixture {};

TEST_F(RelinkStoreTest, ApplyBacksUpAndUndoPutsTracksBack) {
    int backups = 0;
    LibraryManager::Hooks hooks;
    hooks.backupNow = [&](LibraryBackups::Reason reason) {
        EXPECT_EQ(reason, LibraryBackups::Reason::relink);
        EXPECT_TRUE(QFileInfo::exists(path));  // the library was written first
        ++backups;
        return std::optional<LibraryBackups::Outcome>();
    };
    LibraryManager& s = open(std::move(hooks));
    Job gone = track(QStringLiteral("Gone"));
    const QString oldPath = *gone.outputPath;
    QFile::remove(oldPath);
    gone.fileMissing = true;
    Job present = track(QStringLiteral("Here"));
    Job queued = Job::make(QStringLiteral("/q.mp3"), QStringLiteral("Q"));
    queued.state = Job::State::queued;
    s.setJobs({gone, present, queued});

    const auto inputs = s.relinkInputs();
    ASSERT_EQ(inputs.missing.size(), 1u);
    EXPECT_EQ(inputs.usedPaths, std::vector<QString>{*present.outputPath});

    EXPECT_TRUE(s.applyRelink({}, LibraryBackups::Reason::relink).entries.empty());
    EXPECT_EQ(backups, 0);
    const QString found = audioFile(QStringLiteral("moved.mp3"));
    const auto undo = s.applyRelink({{gone.id, oldPath, found, test::identity('3')},
                                     {present.id, QStringLiteral("/not/its/path.mp3"), found, std::nullopt},
                                     {queued.id, QStringLiteral("/q.mp3"), found, std::nullopt}},
                                    LibraryBackups::Reason::relink);
    EXPECT_EQ(backups, 1);
    ASSERT_EQ(undo.entries.size(), 1u);
    const Job relinked = *s.job(gone.id);
    EXPECT_EQ(relinked.outputPath, found);
    EXPECT_EQ(relinked.url, found);
    EXPECT_FALSE(relinked.fileMissing);
    EXPECT_EQ(relinked.audioIdentity, test::identity('3'));

    s.applyRelink({{present.id, present.outputPath, QStringLiteral("/nowhere.mp3"), std::nullopt}}, std::nullopt);
    EXPECT_TRUE(s.job(present.id)->fileMissing);
    EXPECT_EQ(backups, 1);  // a single change by hand makes no backup

    EXPECT_EQ(s.undoRelink(undo), 1);
    EXPECT_EQ(s.job(gone.id)->outputPath, oldPath);
    EXPECT_TRUE(s.job(gone.id)->fileMissing);  // read from the disk again
    EXPECT_FALSE(s.job(gone.id)->audioIdentity);
    EXPECT_EQ(s.undoRelink(undo), 0);  // no longer at the path it set
}

TEST_F(RelinkStoreTest, VerdictNamesTheOwnerAndRefusesOtherFormats) {
    LibraryManager& s = open();
    Job missing = track(QStringLiteral("Lost"));
    missing.audioIdentity = test::identity('1');
    missing.fileMissing = true;
    Job owner = track(QStringLiteral("Owner"), QStringLiteral("flac"));
    s.setJobs({missing, owner});

    std::optional<std::optional<LibraryRelink::Verdict>> verdict;
    const QString upper = QFileInfo(*owner.outputPath).absolutePath() + QStringLiteral("/OWNER.FLAC");
    s.relinkVerdict(upper, missing.id, [&](auto v) { verdict = v; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return verdict.has_value(); }, 5000));
    ASSERT_TRUE(*verdict);
    EXPECT_EQ((*verdict)->owner, QStringLiteral("Owner"));
    EXPECT_TRUE((*verdict)->identityDiffers);  // not an MP3 for a track with a valid identity
    EXPECT_FALSE((*verdict)->identity);

    verdict.reset();
    s.relinkVerdict(upper, QUuid::createUuid(), [&](auto v) { verdict = v; });
    ASSERT_TRUE(verdict.has_value());
    EXPECT_FALSE(*verdict);
}

}  // namespace
}  // namespace marovelle
