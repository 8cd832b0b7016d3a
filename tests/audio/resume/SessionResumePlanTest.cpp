#include "audio/resume/SessionResumePlan.h"

#include <gtest/gtest.h>

namespace marovelle {
namespace {

Job job(const char* path, Job::State::Case state = Job::State::done, bool missing = false) {
    Job j;
    j.id = QUuid::createUuid();
    j.title = QString::fromLatin1(path);
    j.outputPath = QString::fromLatin1(path);
    j.state = state;
    j.fileMissing = missing;
    return j;
}

TEST(SessionResumePlanTest, TracksResolveByTheLibraryFirst) {
    const Job playable = job("/m/a.MP3"), missing = job("/m/b.xyz", Job::State::done, true),
              queued = job("/m/c.mp3", Job::State::queued, true), odd = job("/m/d.txt"), bare = job("/m/e");
    const Player::Track extra{queued.id, QStringLiteral("extra")};
    const Player::Track set{QUuid::createUuid(), QStringLiteral("Set")};
    const QUuid gone = QUuid::createUuid(), lost = QUuid::createUuid();
    const SessionTrackLookup lookup({playable, missing, queued, odd, bare}, {extra, set}, {{lost, QStringLiteral("Lost set")}});
    using F = SessionTrackLookup::Found;
    const std::pair<QUuid, F::Kind> cases[] = {{playable.id, F::playable}, {missing.id, F::fileMissing}, {queued.id, F::gone},
                                              {odd.id, F::gone},          {bare.id, F::gone},          {set.id, F::playable},
                                              {lost, F::fileMissing},     {gone, F::gone}};
    for (const auto& [id, kind] : cases) {
        EXPECT_EQ(lookup.find(id).kind, kind);
        EXPECT_EQ(lookup.isPlayable(id), kind == F::playable);
    }
    EXPECT_EQ(lookup.find(missing.id).title, QStringLiteral("/m/b.xyz"));
}

TEST(SessionResumePlanTest, PlansByMode) {
    const Job a = job("/m/a.mp3"), b = job("/m/b.mp3"), c = job("/m/c.mp3"), m = job("/m/m.mp3", Job::State::done, true);
    const QUuid gone = QUuid::createUuid();
    const SessionTrackLookup lookup({a, b, c, m}, {}, {});

    SessionSnapshot player;
    player.mode = SessionSnapshot::Mode::player;
    player.player = SessionSnapshot::PlayerPart{{QStringLiteral("library"), {}}, {}, {gone, a.id, b.id}, {a.id, gone, b.id, c.id}, {}, {}, {}, gone,
                                                {QStringLiteral("Gone"), {}}, 30};
    auto plan = SessionResumePlan::make(player, lookup);
    EXPECT_TRUE(plan.canResume && plan.currentMissing);
    EXPECT_EQ(plan.upcoming, 1);  // starts at b, then c
    EXPECT_EQ(plan.missing, 1);
    EXPECT_FALSE(plan.resumePosition());
    const auto start = SessionResumePlan::startPoint(*player.player, lookup);
    EXPECT_EQ(start->index, 2);
    EXPECT_EQ(start->track.id, b.id);
    EXPECT_EQ(start->position, 0);
    player.player->order = {a.id, b.id, gone};  // the last one: candidates wrap to the start
    EXPECT_EQ(SessionResumePlan::startPoint(*player.player, lookup)->track.id, a.id);

    SessionSnapshot dj;
    dj.mode = SessionSnapshot::Mode::dj;
    dj.decks = {{QStringLiteral("A"), a.id, {QStringLiteral("saved"), {}}, 70}, {QStringLiteral("B"), gone, {QStringLiteral("Gone"), {}}, 3}};
    plan = SessionResumePlan::make(dj, lookup);
    EXPECT_EQ(plan.lines.size(), 2u);
    EXPECT_EQ(plan.lines[0].label.title, QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(plan.lines[1].label.title, QStringLiteral("Gone"));
    EXPECT_TRUE(plan.canResume && plan.currentMissing);
    EXPECT_EQ(plan.missing, 1);
    EXPECT_EQ(plan.relinkable, 0);
    EXPECT_FALSE(plan.resumePosition());

    SessionSnapshot party;
    party.mode = SessionSnapshot::Mode::party;
    party.autoDJ = SessionSnapshot::AutoDJPart{QStringLiteral("Alle"), {a.id, b.id, c.id, m.id, m.id}, QStringLiteral("A")};
    plan = SessionResumePlan::make(party, lookup);
    EXPECT_TRUE(plan.lines.empty());
    EXPECT_TRUE(plan.canResume);
    EXPECT_FALSE(plan.currentMissing);
    EXPECT_EQ(plan.upcoming, 2);
    EXPECT_EQ(plan.missing, 1);
    EXPECT_EQ(plan.relinkable, 1);
}

}  // namespace
}  // namespace marovelle
