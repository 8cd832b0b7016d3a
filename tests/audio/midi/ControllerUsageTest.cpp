#include "audio/midi/ControllerUsage.h"

#include <gtest/gtest.h>

#include "library/settings/StoredValue.h"
#include "platform/work/ManualClock.h"

namespace marovelle {
namespace {

using enum DJControl;
using M = ControllerUsageMetric;

TEST(ControllerUsageModelTest, DetectionVersionsAndFamilies) {
    const struct {
        const char* name;
        ControllerUsageModel model;
    } names[] = {{"DDJ-FLX10", ControllerUsageModel::flx10}, {"DDJ-FLX4", ControllerUsageModel::flx4},
                 {"DDJFLX4", ControllerUsageModel::flx4},    {"Inpulse 500", ControllerUsageModel::inpulse500},
                 {"DDJ-FLX40", ControllerUsageModel::other}, {"", ControllerUsageModel::other},
                 {"Pioneer DDJ-400 MIDI 1", ControllerUsageModel::ddj400}};
    for (const auto& n : names)
        EXPECT_EQ(controllerusage::detect(QString::fromUtf8(n.name)), n.model) << n.name;
    const struct {
        const char* version;
        const char* reported;
    } versions[] = {{"2.14.3", "2.14"}, {"3.12.1", "3.12"}, {"2", "development"}, {"2.3b", "development"},
                    {"3.1234", "development"}, {"", "development"}};
    for (const auto& v : versions)
        EXPECT_EQ(controllerusage::appVersion(QString::fromLatin1(v.version)), QString::fromLatin1(v.reported)) << v.version;
    const std::pair<DJControl, std::optional<M>> families[] = {
        {levelA, std::nullopt}, {deckLayerB, std::nullopt}, {hotCueClearA, M::pads}, {sampler5, M::pads},
        {jogTouchB, M::jog},    {tempoRange, M::tempo},     {beatJumpA, M::loops},   {fxOffB, M::effects},
        {loadB, M::browser},    {cueMix, M::cue},           {masterCue, M::cue},     {samplerVolume, M::mixer},
        {record, M::transport}, {rollA, M::transport}};
    for (const auto& [control, metric] : families)
        EXPECT_EQ(controllerusage::forControl(control), metric) << djcontrol::rawName(control);
}

class ControllerUsageTest : public ::testing::Test {
protected:
    void SetUp() override { stored::userDefaults().clear(); }
    void TearDown() override { stored::userDefaults().clear(); }
    std::unique_ptr<ControllerUsage> make() {
        return std::make_unique<ControllerUsage>([this] { return QDateTime::fromSecsSinceEpoch(day * 86400 + 3600, Qt::UTC); },
                                                 clock,
                                                 [this](const ControllerUsagePayload& p, std::function<void(bool)> done) {
                                                     posts.push_back(p);
                                                     pending = std::move(done);
                                                 });
    }
    static ControllerUsageEvent event(ControllerUsageModel model = ControllerUsageModel::flx4) {
        ControllerUsageEvent e;
        e.model = model;
        e.osMajor = 6;
        e.appVersion = QStringLiteral("2.4");
        e.mapping = ControllerUsageEvent::Mapping::profile;
        e.feedback = true;
        return e;
    }
    const ControllerUsageEvent& counted(const ControllerUsage& u) { return u.pending().events.at(u.active()->key()); }
    qint64 day = 20000;
    ManualClock clock{1'000'000};
    std::vector<ControllerUsagePayload> posts;
    std::function<void(bool)> pending;
};

TEST_F(ControllerUsageTest, NothingCountsWithoutConsentAndAFamilyCountsOncePerSecond) {
    auto usage = make();
    usage->connected(event());
    EXPECT_TRUE(usage->pending().events.empty());
    usage->setConsent(true);
    EXPECT_EQ(counted(*usage).metrics.at(QStringLiteral("connections")), 1) << "consent while connected counts it";
    EXPECT_EQ(event().key(), QStringLiteral("ddj-flx4:linux:6:2.4:profile:true"));

    usage->recordControls({{jogA, 1, ControlEvent::Kind::relative, {}, false},
                           {jogB, 1, ControlEvent::Kind::relative, {}, false},
                           {cueA, 0, ControlEvent::Kind::button, {}, false},
                           {playA, 1, ControlEvent::Kind::button, {}, true},
                           {levelA, 1, ControlEvent::Kind::button, {}, false}},
                          3);
    usage->recordControls({{jogA, 1, ControlEvent::Kind::relative, {}, false}}, 2);
    EXPECT_EQ(counted(*usage).metrics, (std::map<QString, int>{{QStringLiteral("connections"), 1},
                                                                {QStringLiteral("jog"), 1},
                                                                {QStringLiteral("unknown_messages"), 5}}));
    clock.advance(1000);
    usage->recordControls({{jogA, 1, ControlEvent::Kind::relative, {}, false}}, 0);
    EXPECT_EQ(counted(*usage).metrics.at(QStringLiteral("jog")), 2);

    // Connected time accrues in whole seconds and carries the fraction.
    clock.advance(2500);
    usage->disconnected(true);
    const auto& e = usage->pending().events.begin()->second;
    EXPECT_EQ(e.metrics.at(QStringLiteral("connected_seconds")), 3);
    EXPECT_EQ(e.metrics.at(QStringLiteral("disconnects")), 1);
}

TEST_F(ControllerUsageTest, LimitsADayAndStartsAFreshBucketOnConsentAndAtMidnight) {
    stored::userDefaults().setValue(QStringLiteral("controllerUsageConsentV1"), true);
    auto usage = make();
    const QUuid bucket = usage->pending().bucket;
    for (int os = 0; os < 17; ++os) {
        auto e = event();
        e.osMajor = os;
        usage->connected(e);
    }
    EXPECT_EQ(usage->pending().events.size(), 16u);
    usage->add(M::connectedSeconds, 90000);
    usage->rollOver();

    // What was saved comes back on the same day, not on the next.
    auto restored = make();
    EXPECT_EQ(restored->pending().bucket, bucket);
    EXPECT_EQ(restored->pending().events.size(), 16u);
    ++day;
    auto nextDay = make();
    EXPECT_TRUE(nextDay->pending().events.empty());
    EXPECT_FALSE(stored::userDefaults().contains(QStringLiteral("controllerUsageDayV1")));

    usage->setConsent(false);
    usage->setConsent(true);
    EXPECT_NE(usage->pending().bucket, bucket);
    EXPECT_TRUE(usage->pending().events.empty() || usage->pending().events.size() == 1u);
}

TEST_F(ControllerUsageTest, PostsTheDayAndBacksOffAfterFailures) {
    auto usage = make();
    usage->setConsent(true);
    usage->connected(event());
    EXPECT_TRUE(usage->loopRunning());
    clock.advance(ControllerUsage::loopMs);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].events.front().metrics.at(QStringLiteral("connected_seconds")), 30);
    EXPECT_TRUE(posts[0].toJson().contains(R"("p_consent":true)"));
    pending(true);
    clock.advance(ControllerUsage::loopMs * 9);
    EXPECT_EQ(posts.size(), 1u) << "five minutes after a success";
    clock.advance(ControllerUsage::loopMs);
    ASSERT_EQ(posts.size(), 2u);
    const double waits[] = {60, 120, 240, 480, 960, 1920, 1920};
    for (double wait : waits) {
        pending(false);
        EXPECT_DOUBLE_EQ(usage->nextAttempt() - double(clock.now()) / 1000.0, wait);
        clock.advance(qint64(wait * 1000));
        usage->sendIfDue();
    }
    // A post in flight across a consent change sets nothing.
    const int failures = usage->failures();
    usage->setConsent(false);
    pending(false);
    EXPECT_EQ(usage->failures(), 0);
    EXPECT_NE(failures, 0);
}

TEST_F(ControllerUsageTest, TheDefaultSenderSendsNothingWithAReplacedDataFolder) {
    const QByteArray before = qgetenv("MAROVELLE_DATA_DIR");
    qputenv("MAROVELLE_DATA_DIR", "/nowhere");
    bool sent = false;
    bool ok = false;
    ControllerUsage::post([&](const QString&, const QByteArray&, std::function<void(bool)>) { sent = true; })(
        ControllerUsagePayload{}, [&](bool result) { ok = result; });
    EXPECT_FALSE(sent);
    EXPECT_TRUE(ok);
    qunsetenv("MAROVELLE_DATA_DIR");
    ControllerUsage::post([&](const QString&, const QByteArray&, std::function<void(bool)>) { sent = true; })(
        ControllerUsagePayload{}, [](bool) {});
    EXPECT_TRUE(sent);
    if (!before.isNull())
        qputenv("MAROVELLE_DATA_DIR", before);
}

}  // namespace
}  // namespace marovelle
