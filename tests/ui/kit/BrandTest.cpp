#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/kit/brand/AmbientBackdropLook.h"
#include "ui/kit/brand/DrawnCheckmark.h"
#include "ui/kit/brand/MeshBackdrop.h"
#include "ui/kit/brand/RingText.h"
#include "ui/kit/brand/VinylDisc.h"
#include "ui/kit/brand/WordmarkGlowView.h"
#include "ui/kit/brand/WordmarkOutline.h"

using namespace marovelle;

TEST(Wordmark, StraightLettersFittedIntoAnyRectangle) {
    const QPainterPath& outline = WordmarkOutline::outline();
    ASSERT_FALSE(outline.isEmpty());
    for (int i = 0; i < outline.elementCount(); ++i)
        ASSERT_NE(outline.elementAt(i).type, QPainterPath::CurveToElement);
    EXPECT_EQ(outline.fillRule(), Qt::OddEvenFill);
    // Nine letters, with the counters of a, o and both e: at least thirteen runs.
    EXPECT_GE(outline.toSubpathPolygons().size(), 13);

    const double aspect = WordmarkOutline::aspectRatio();
    const QRectF wide(0, 0, 1000, 50);
    const QRectF centred = WordmarkOutline::fitted(wide, false).boundingRect();
    EXPECT_NEAR(centred.height(), 50, 0.01);
    EXPECT_NEAR(centred.center().x(), 500, 0.01);
    EXPECT_NEAR(WordmarkOutline::fitted(wide, true).boundingRect().left(), 0, 0.01);
    const QRectF tall = WordmarkOutline::fitted(QRectF(0, 0, 200, 400), false).boundingRect();
    EXPECT_NEAR(tall.width(), 200, 0.01);
    EXPECT_NEAR(tall.height(), 200 / aspect, 0.01);
    EXPECT_NEAR(tall.center().y(), 200, 0.01);
}

TEST(RingText, CharactersShareTheCircleByWidth) {
    EXPECT_TRUE(RingText::layout({}, {}, 10, QSizeF(100, 100)).glyphs.empty());
    EXPECT_TRUE(RingText::layout({QStringLiteral("a")}, {0}, 10, QSizeF(100, 100)).glyphs.empty());
    // One character: at the bottom, turned half round.
    const auto single = RingText::layout({QStringLiteral("M")}, {8}, 10, QSizeF(100, 80));
    ASSERT_EQ(single.glyphs.size(), 1u);
    EXPECT_DOUBLE_EQ(single.glyphs[0].angle, std::numbers::pi);
    EXPECT_DOUBLE_EQ(single.radius, 40 - 6);
    const auto two = RingText::layout({QStringLiteral("W"), QStringLiteral("i")}, {9, 3}, 10, QSizeF(100, 100));
    EXPECT_DOUBLE_EQ(two.glyphs[0].angle, 2 * std::numbers::pi * 4.5 / 12);
    EXPECT_DOUBLE_EQ(two.glyphs[1].angle, 2 * std::numbers::pi * 10.5 / 12);
}

TEST(VinylDisc, GroovesByDiscSize) {
    const auto plain = VinylDisc::grooves(200, VinylDisc::labelDiameter(200, std::nullopt, false));
    EXPECT_EQ(VinylDisc::labelDiameter(200, std::nullopt, false), 84);
    ASSERT_EQ(plain.size(), 23u);
    EXPECT_DOUBLE_EQ(plain.front().radius, 96);
    EXPECT_NEAR(plain.back().radius, 47.6, 1e-9);
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(plain[i].bright, i % 7 == 0);
    EXPECT_EQ(VinylDisc::grooves(200, VinylDisc::labelDiameter(200, std::nullopt, true)).size(), 24u);
    const auto small = VinylDisc::grooves(24, VinylDisc::labelDiameter(24, std::nullopt, false));
    ASSERT_EQ(small.size(), 2u);
    EXPECT_NEAR(small[1].radius, 8.4, 1e-9);
    EXPECT_TRUE(VinylDisc::grooves(24, 20).empty());
    EXPECT_EQ(VinylDisc::holeDiameter(20), 3);
    EXPECT_EQ(VinylDisc::labelDiameter(200, 0.5, false), 100);  // an explicit ratio wins
}

TEST(DrawnCheckmark, RingFirstThenTheCheck) {
    EXPECT_EQ(DrawnCheckmark::ringFraction(0), 0);
    EXPECT_NEAR(DrawnCheckmark::ringFraction(0.45), 0.63, 1e-9);
    EXPECT_EQ(DrawnCheckmark::checkFraction(0.45), 0);
    EXPECT_EQ(DrawnCheckmark::ringFraction(0.75), 1);
    EXPECT_NEAR(DrawnCheckmark::checkFraction(0.75), 0.5454, 0.001);
    EXPECT_EQ(DrawnCheckmark::checkFraction(1.2), 1);
    const QPainterPath check = DrawnCheckmark::checkPath(QRectF(0, 0, 100, 100));
    EXPECT_NEAR(DrawnCheckmark::trimmed(check, 0.5).length(), check.length() / 2, 1e-6);
    EXPECT_TRUE(DrawnCheckmark::trimmed(check, 0).isEmpty());
}

TEST(AmbientBackdrop, StrongerInLightAndTheTintLayerOnlyWithATint) {
    AmbientBackdropLook look;
    EXPECT_TRUE(look.tintColors().isEmpty());
    EXPECT_EQ(look.baseColors().size(), 9);
    const double darkAlpha = look.baseColors()[1].value<QColor>().alphaF();
    look.setDark(false);
    EXPECT_NEAR(look.baseColors()[1].value<QColor>().alphaF() / darkAlpha, 0.75 / 0.6, 0.01);
    look.setTint(Qt::magenta);
    EXPECT_EQ(look.tintColors().size(), 9);
    EXPECT_EQ(MeshBackdrop::cycle(0.8), 30000);
    EXPECT_EQ(MeshBackdrop::cycle(0.05), 120000);
}

TEST(WordmarkGlow, LightingFlowsAndSweepsDimmingStopsTheFlowLater) {
    WordmarkGlowView glow;
    glow.setSize(QSizeF(138, 22));
    glow.setLit(true);
    EXPECT_TRUE(glow.flowing());
    EXPECT_TRUE(glow.sweeping());
    EXPECT_EQ(glow.fadeDuration(), 350);
    glow.setLit(false);
    EXPECT_EQ(glow.fadeTarget(), 0);
    EXPECT_EQ(glow.fadeDuration(), 600);
    // Without the application's clock the flow stops at once; with it, 0.65 s later.
    EXPECT_FALSE(glow.flowing());

    WordmarkGlowView reduced;
    reduced.setSize(QSizeF(138, 22));
    reduced.setReduced(true);
    reduced.setLit(true);
    EXPECT_FALSE(reduced.flowing());
    EXPECT_FALSE(reduced.sweeping());
    EXPECT_EQ(reduced.fadeTarget(), 1);

    WordmarkGlowView thin;
    thin.setSize(QSizeF(1, 22));
    thin.setLit(true);
    EXPECT_FALSE(thin.flowing());
    EXPECT_EQ(thin.fadeTarget(), 1);
    // Light colours are the spectrum blended towards black.
    EXPECT_LT(WordmarkGlowView::bandColours(false)[0].lightnessF(), WordmarkGlowView::bandColours(true)[0].lightnessF());
}
