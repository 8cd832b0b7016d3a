#include <gtest/gtest.h>

#include "library/store/StoreFixture.h"

namespace marovelle {
namespace {

class PreparationAccountsTest : public test::StoreFixture {
protected:
    std::optional<QUuid> user;
    int syncs = 0;
    LibraryManager& openSigned() {
        LibraryManager::Hooks hooks;
        hooks.signedInUser = [this] { return user; };
        hooks.scheduleDJPreparationSync = [this] { ++syncs; };
        return open(std::move(hooks));
    }
    static DJMemory cue(double at) {
        DJMemory m;
        m.cuePoint = at;
        return m;
    }
    static QString accountKey(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toLower(); }
};

TEST_F(PreparationAccountsTest, FirstAccountTakesOverTheTracksPreparationOnce) {
    LibraryManager& s = openSigned();
    std::vector<Job> jobs;
    for (char digit : {'1', '2', '3'}) {
        Job j = track(QStringLiteral("T") + QChar::fromLatin1(digit));
        j.audioIdentity = test::identity(digit);
        j.dj = cue(digit - '0');
        jobs.push_back(j);
    }
    Job twin = track(QStringLiteral("Twin"));
    twin.audioIdentity = test::identity('1');
    twin.dj = cue(99);  // same audio as the first: the first supplies the record
    Job bare = track(QStringLiteral("Bare"));
    Job badIdentity = track(QStringLiteral("Bad"));
    badIdentity.audioIdentity = test::identity('A');
    badIdentity.dj = cue(7);
    jobs.insert(jobs.end(), {twin, bare, badIdentity});
    s.setJobs(jobs);

    s.claimLegacyPreparation(QStringLiteral("local"));
    EXPECT_FALSE(s.legacyPreparationOwner());

    const QUuid a = QUuid::createUuid();
    user = a;
    EXPECT_EQ(s.djMemory(jobs[0].id), cue(1));
    EXPECT_EQ(s.legacyPreparationOwner(), accountKey(a));
    const auto& records = s.preparationAccounts().at(accountKey(a));
    ASSERT_EQ(records.size(), 4u);
    const PersonalPreparation& first = records.at(QString(64, u'1'));
    EXPECT_EQ(first.memory, cue(1));
    EXPECT_TRUE(first.dirty);
    EXPECT_FALSE(first.conflict || first.baseRevision || first.inherited);
    EXPECT_TRUE(records.contains(QStringLiteral("job:") + coding::uuidText(badIdentity.id)));
    EXPECT_EQ(s.jobs()[0].dj, cue(1));  // the tracks keep their own

    user = QUuid::createUuid();
    EXPECT_FALSE(s.djMemory(jobs[0].id));
    EXPECT_FALSE(s.preparationAccounts().contains(accountKey(*user)));
}

TEST_F(PreparationAccountsTest, WritesSkipRepeatsAndKeepSyncBookkeeping) {
    LibraryManager& s = openSigned();
    Job j = track(QStringLiteral("One"));
    s.setJobs({j});
    const QString account = accountKey(QUuid::createUuid());
    s.claimLegacyPreparation(account);  // nothing to hand over, but the owner is set
    EXPECT_EQ(s.legacyPreparationOwner(), account);
    EXPECT_TRUE(s.preparationAccounts().at(account).empty());

    s.storeAccountMemory(cue(1), j.id, account);
    const QString jobKey = QStringLiteral("job:") + coding::uuidText(j.id);
    const QUuid revision = s.preparationAccounts().at(account).at(jobKey).revision;
    EXPECT_EQ(syncs, 1);
    s.storeAccountMemory(cue(1), j.id, account);
    EXPECT_EQ(s.preparationAccounts().at(account).at(jobKey).revision, revision);
    EXPECT_EQ(syncs, 1);

    // Now with an identity: the record is found through the old key and filed anew.
    s.updateJob(j.id, [](Job& t) { t.audioIdentity = test::identity('5'); });
    EXPECT_EQ(s.accountMemory(j.id, account), cue(1));
    s.storeAccountMemory(cue(1), j.id, account);
    const auto& records = s.preparationAccounts().at(account);
    ASSERT_TRUE(records.contains(QString(64, u'5')));
    EXPECT_EQ(records.at(QString(64, u'5')).identity, test::identity('5'));
    EXPECT_TRUE(records.contains(jobKey));  // the older one stays where it is

    auto edited = records.at(QString(64, u'5'));
    edited.conflict = true;
    edited.baseRevision = QUuid::createUuid();
    edited.inherited = true;
    auto accounts = s.preparationAccounts();
    accounts[account][QString(64, u'5')] = edited;
    LibrarySnapshot snapshot;
    snapshot.jobs = s.jobs();
    snapshot.preparationAccounts = accounts;
    snapshot.legacyPreparationOwner = account;
    s.applySnapshot(snapshot);
    s.storeAccountMemory(cue(2), s.jobs()[0].id, account);
    const auto& rewritten = s.preparationAccounts().at(account).at(QString(64, u'5'));
    EXPECT_TRUE(rewritten.conflict && rewritten.dirty);
    EXPECT_EQ(rewritten.baseRevision, edited.baseRevision);
    EXPECT_FALSE(rewritten.inherited);
}

TEST_F(PreparationAccountsTest, RekeyingMovesJobRecordsOnlyForTheSameAudio) {
    LibraryManager& s = openSigned();
    Job j = track(QStringLiteral("One"));
    s.setJobs({j});
    const QString jobKey = QStringLiteral("job:") + coding::uuidText(j.id);
    s.claimLegacyPreparation(QStringLiteral("x"));
    s.storeAccountMemory(cue(1), j.id, QStringLiteral("a"));
    s.storeAccountMemory(cue(2), j.id, QStringLiteral("b"));

    s.updateJob(j.id, [](Job& t) { t.audioIdentity = test::identity('7'); });
    s.storeAccountMemory(cue(3), j.id, QStringLiteral("b"));  // b already has a digest record
    s.rekeyPreparations(j.id, std::nullopt);
    const auto& a = s.preparationAccounts().at(QStringLiteral("a"));
    ASSERT_TRUE(a.contains(QString(64, u'7')));
    EXPECT_FALSE(a.contains(jobKey));
    EXPECT_EQ(a.at(QString(64, u'7')).memory, cue(1));
    EXPECT_TRUE(a.at(QString(64, u'7')).dirty);
    const auto& b = s.preparationAccounts().at(QStringLiteral("b"));
    EXPECT_EQ(b.at(QString(64, u'7')).memory, cue(3));
    EXPECT_FALSE(b.contains(jobKey));

    // Made on other audio: the "job:" record is dropped instead of moved.
    Job k = track(QStringLiteral("Two"));
    s.setJobs({s.jobs()[0], k});
    s.storeAccountMemory(cue(4), k.id, QStringLiteral("a"));
    s.updateJob(k.id, [](Job& t) { t.audioIdentity = test::identity('8'); });
    s.rekeyPreparations(k.id, test::identity('9'));
    EXPECT_FALSE(s.preparationAccounts().at(QStringLiteral("a")).contains(QString(64, u'8')));
    EXPECT_FALSE(s.preparationAccounts().at(QStringLiteral("a")).contains(QStringLiteral("job:") + coding::uuidText(k.id)));
}

}  // namespace
}  // namespace marovelle
