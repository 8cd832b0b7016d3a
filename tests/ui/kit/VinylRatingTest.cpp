#include <gtest/gtest.h>

#include "audio/engine/Feedback.h"
#include "ui/kit/tracktable/VinylRatingControl.h"

using namespace marovelle;

namespace {

// The pulses played, on a clock far enough apart that no rate limit drops one.
struct Pulses {
    std::vector<Feedback::Kind> played;
    double now = 0;
    Pulses() {
        Feedback::reset();
        Feedback::setClock([this] { return now += 1; });
        Feedback::setPerformer([this](Feedback::Kind kind) { played.push_back(kind); });
    }
    ~Pulses() {
        Feedback::setPerformer({});
        Feedback::setClock({});
        Feedback::reset();
    }
    std::vector<Feedback::Kind> take() { return std::exchange(played, {}); }
};

using K = Feedback::Kind;

}  // namespace

TEST(VinylRating, PositionsMapToRatingsAtTheMiddleOfEachGap) {
    // Records of 12 with 3 between: record 2 ends at 27, record 3 starts at 30.
    struct Case {
        double x;
        int rating;
    };
    const Case cases[] = {{-20, 1}, {0, 1}, {28.4, 2}, {28.6, 3}, {40, 3}, {44, 4}, {200, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(VinylRatingControl::ratingAt(c.x, 12, 3), c.rating) << c.x;
}

TEST(VinylRating, CommitsAndTheirPulses) {
    EXPECT_EQ(VinylRatingControl::commitPulse(3, 3), std::nullopt);
    EXPECT_EQ(VinylRatingControl::commitPulse(std::nullopt, 6), K::confirm);
    EXPECT_EQ(VinylRatingControl::commitPulse(3, std::nullopt), K::press);
    EXPECT_EQ(VinylRatingControl::stepped(6, 1), 6);
    EXPECT_EQ(VinylRatingControl::stepped(1, -1), std::nullopt);
    EXPECT_EQ(VinylRatingControl::stepped(std::nullopt, -1), std::nullopt);
    EXPECT_EQ(VinylRatingControl::stepped(std::nullopt, 1), 1);

    Pulses pulses;
    VinylRatingControl rating;
    rating.setRecordSize(12);
    rating.setSpacing(3);
    std::vector<int> changes;
    QObject::connect(&rating, &VinylRatingControl::changeRequested, [&](int r) { changes.push_back(r); });

    // A click on record 3 of an unrated control rates 3; a second click takes it back.
    rating.dragTo(36);
    rating.dragEnded(36);
    EXPECT_EQ(pulses.take(), (std::vector<K>{K::step, K::press}));
    rating.setValue(3);
    rating.dragTo(36);
    rating.dragEnded(36);
    EXPECT_EQ(changes, (std::vector<int>{3, 0}));
    pulses.take();

    // Hovered first, a press on record 2 plays no step; dragging on steps through 3, 4 and 5.
    rating.setValue(0);
    changes.clear();
    rating.hoverAt(20);
    rating.dragTo(20);
    for (double x : {36.0, 51.0, 66.0})
        rating.dragTo(x);
    rating.dragEnded(66);
    EXPECT_EQ(pulses.take(), (std::vector<K>{K::step, K::step, K::step, K::press}));
    EXPECT_EQ(changes, std::vector<int>{5});
    EXPECT_EQ(rating.preview(), 0);

    // Keys: right at 6 commits 6 again without a pulse; delete without a rating plays none.
    rating.setValue(6);
    changes.clear();
    EXPECT_TRUE(rating.handleKey(Qt::Key_Right));
    rating.setValue(0);
    EXPECT_TRUE(rating.handleKey(Qt::Key_Delete));
    EXPECT_TRUE(rating.handleKey(Qt::Key_Left));
    EXPECT_EQ(changes, (std::vector<int>{6, 0, 0}));
    EXPECT_TRUE(pulses.take().empty());
    EXPECT_FALSE(rating.handleKey(Qt::Key_Space));

    // Not interactive: keys, drags, hover and adjustments do nothing; no tooltip.
    rating.setInteractive(false);
    changes.clear();
    EXPECT_FALSE(rating.handleKey(Qt::Key_Right));
    rating.dragTo(36);
    rating.dragEnded(36);
    rating.hoverAt(36);
    rating.adjust(1);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(rating.preview(), 0);
    EXPECT_EQ(rating.helpText(), QString());
    EXPECT_EQ(rating.accessibleValue(), u"Nicht bewertet");
}

TEST(VinylRating, TextsAndMenu) {
    EXPECT_EQ(VinylRatingControl::helpText(std::nullopt, {}), u"Bewerten: 1 bis 6 Platten – ziehen oder klicken");
    EXPECT_EQ(VinylRatingControl::helpText(4, QStringLiteral("⌘1…⌘6")),
              u"Stark · Gern gespielt, funktioniert fast überall – nochmal auf dieselbe Platte klicken nimmt die Bewertung zurück (⌘1…⌘6)");
    VinylRatingControl rating;
    rating.setValue(5);
    EXPECT_EQ(rating.accessibleValue(), u"5 von 6 · Floorfiller");

    const QVariantList unrated = VinylRatingControl::menuEntries(0);
    EXPECT_EQ(unrated.size(), 6);
    EXPECT_EQ(unrated[0].toMap().value(QStringLiteral("title")).toString(), u"1 · Aussortiert");
    EXPECT_EQ(unrated[0].toMap().value(QStringLiteral("icon")).toString(), u"record.circle");
    const QVariantList rated = VinylRatingControl::menuEntries(3);
    ASSERT_EQ(rated.size(), 8);
    EXPECT_EQ(rated[2].toMap().value(QStringLiteral("icon")).toString(), u"record.circle.fill");
    EXPECT_EQ(rated[3].toMap().value(QStringLiteral("icon")).toString(), u"record.circle");
    EXPECT_EQ(rated[2].toMap().value(QStringLiteral("rating")).toInt(), 0);  // the current one takes it back
    EXPECT_EQ(rated[6].toMap().value(QStringLiteral("kind")).toString(), u"separator");
    EXPECT_EQ(rated[7].toMap().value(QStringLiteral("title")).toString(), u"Bewertung zurücknehmen");
}
