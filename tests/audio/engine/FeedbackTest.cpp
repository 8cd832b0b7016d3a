#include <QSettings>

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/Feedback.h"
#include "audio/midi/ControllerAudioAdvisor.h"

namespace marovelle {
namespace {

using Kind = Feedback::Kind;

class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Feedback::reset();
        Feedback::setClock([this] { return now; });
        Feedback::setPerformer([this](Kind k) { played.push_back(k); });
        setStrength({});
    }
    void TearDown() override {
        Feedback::setClock({});
        Feedback::setPerformer({});
        Feedback::reset();
        setStrength({});
    }
    static void setStrength(const QString& value) {
        QSettings s(QStringLiteral("Marovelle"), QStringLiteral("Marovelle"));
        if (value.isNull())
            s.remove(QStringLiteral("feedbackStrength"));
        else
            s.setValue(QStringLiteral("feedbackStrength"), value);
    }
    void at(double t, Kind kind) {
        now = t;
        Feedback::play(kind);
    }

    double now = 100;
    std::vector<Kind> played;
};

TEST_F(FeedbackTest, StrengthGatesTheKinds) {
    setStrength(QStringLiteral("off"));
    at(100, Kind::press);
    EXPECT_TRUE(played.empty());
    setStrength(QStringLiteral("soft"));
    at(101, Kind::step);
    at(102, Kind::detent);
    EXPECT_EQ(played, std::vector<Kind>{Kind::detent});
    setStrength(QStringLiteral("loud"));  // no case: full
    at(103, Kind::step);
    EXPECT_EQ(played.back(), Kind::step);
}

TEST_F(FeedbackTest, RateLimitsPerKindAndOverall) {
    at(100.000, Kind::press);
    at(100.020, Kind::press);  // within 0.022 s of the last press
    at(100.043, Kind::press);
    EXPECT_EQ(played.size(), 2u);
    at(100.053, Kind::detent);  // within 0.016 s of any pulse
    EXPECT_EQ(played.size(), 2u);
    at(100.070, Kind::detent);
    at(100.075, Kind::warn);  // its kind never played, the overall limit still holds
    at(100.300, Kind::warn);
    at(100.400, Kind::warn);
    at(100.551, Kind::warn);
    EXPECT_EQ(played, (std::vector<Kind>{Kind::press, Kind::press, Kind::detent, Kind::warn, Kind::warn}));
}

}  // namespace
}  // namespace marovelle
