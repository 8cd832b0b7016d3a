#include <gtest/gtest.h>

#include "ui/kit/Palette.h"
#include "ui/kit/styles/ButtonLook.h"
#include "ui/kit/styles/CardLook.h"
#include "ui/kit/styles/ProgressBarGeometry.h"
#include "ui/kit/styles/StatusBadgeLook.h"

using namespace marovelle;

TEST(ButtonLook, StatesOfTheFourStyles) {
    ButtonLook gradient;
    gradient.setStyle(ButtonLook::Gradient);
    gradient.setHovering(true);
    EXPECT_NEAR(gradient.hoverWash().alphaF(), 0.14, 0.002);
    gradient.setPressed(true);  // hovered and pressed: only the dark wash
    EXPECT_EQ(gradient.hoverWash().alpha(), 0);
    EXPECT_NEAR(gradient.pressWash().alphaF(), 0.14, 0.002);
    EXPECT_EQ(gradient.scale(), 0.97);
    gradient.setEnabled(false);
    EXPECT_EQ(gradient.opacity(), 0.4);

    // Soft on the primary colour: the label at 0.85, the fill at 0.08 / 0.13 / 0.18.
    ButtonLook soft;
    soft.setTint(Palette::color(Palette::Role::primary, true));
    EXPECT_NEAR(soft.labelColor().alphaF(), 0.85, 0.002);
    EXPECT_NEAR(soft.fill().alphaF(), 0.08, 0.002);
    soft.setHovering(true);
    EXPECT_NEAR(soft.fill().alphaF(), 0.13, 0.002);
    soft.setPressed(true);
    EXPECT_NEAR(soft.fill().alphaF(), 0.18, 0.002);
    soft.setTint(Qt::red);
    EXPECT_EQ(soft.labelColor(), QColor(Qt::red));

    // Glass without a tint: white at 0.10 (0.17 hovered), border at 0.20 (0.34).
    ButtonLook glass;
    glass.setStyle(ButtonLook::Glass);
    glass.setTint(Qt::transparent);
    EXPECT_NEAR(glass.fill().alphaF(), 0.10, 0.002);
    EXPECT_NEAR(glass.border().alphaF(), 0.20, 0.002);
    glass.setHovering(true);
    EXPECT_NEAR(glass.fill().alphaF(), 0.17, 0.002);
    EXPECT_NEAR(glass.border().alphaF(), 0.34, 0.002);
    EXPECT_EQ(glass.radius(), -1);
    glass.setPressed(true);
    EXPECT_EQ(glass.scale(), 0.96);

    ButtonLook spectrum;
    spectrum.setStyle(ButtonLook::Spectrum);
    EXPECT_EQ(spectrum.height(), 34);
    spectrum.setProminent(false);
    EXPECT_EQ(spectrum.height(), 30);
    EXPECT_EQ(spectrum.borderOpacity(), 0.6);
    spectrum.setHovering(true);
    EXPECT_EQ(spectrum.borderOpacity(), 1);
    EXPECT_EQ(spectrum.fillGradientOpacity(), 0.18);
}

TEST(CardLook, HighlightedAndSelected) {
    CardLook card;
    card.setHighlighted(true);
    card.setSelected(true);
    EXPECT_EQ(card.base(), Palette::color(Palette::Role::surface, true));
    EXPECT_NEAR(card.tint().alphaF(), 0.16, 0.002);
    EXPECT_EQ(card.border(), Palette::color(Palette::Role::accent, true));
    EXPECT_EQ(card.borderWidth(), 1.5);
    card.setSelected(false);
    EXPECT_NEAR(card.base().alphaF(), 0.12, 0.002);
    EXPECT_NEAR(card.border().alphaF(), 0.35, 0.002);
    card.setHighlighted(false);
    card.setHovered(true);
    EXPECT_NEAR(card.border().alphaF(), 0.12, 0.002);
    EXPECT_NEAR(card.tint().alphaF(), 0.035, 0.002);
}

TEST(StatusBadge, EachStateAndAMissingFile) {
    struct Case {
        Job::State::Case state;
        bool missing;
        const char* symbol;
        bool busy;
        const char* label;
    };
    const Case cases[] = {
        {Job::State::queued, false, "clock", false, "Wartet"},
        {Job::State::resolving, false, "", true, "Lese Info"},
        {Job::State::downloading, false, "arrow.down", false, "Lädt"},
        {Job::State::converting, false, "", true, "Verarbeitet"},
        {Job::State::done, false, "checkmark", false, "Fertig"},
        {Job::State::cancelled, false, "slash.circle", false, "Abgebrochen"},
        {Job::State::failed, false, "exclamationmark.triangle.fill", false, "Fehler"},
        {Job::State::resolving, true, "doc.questionmark", false, "Datei fehlt"},
        {Job::State::converting, true, "doc.questionmark", false, "Datei fehlt"},
    };
    for (const Case& c : cases) {
        StatusBadgeLook badge;
        badge.setState(c.state);
        badge.setMissing(c.missing);
        EXPECT_EQ(badge.symbol(), QString::fromUtf8(c.symbol)) << c.label;
        EXPECT_EQ(badge.busy(), c.busy) << c.label;
        EXPECT_EQ(badge.label(), QString::fromUtf8(c.label));
        if (c.missing)
            EXPECT_EQ(badge.color(), Palette::color(Palette::Role::warning, true));
    }
    EXPECT_EQ(jobStateTint(Job::State::failed, false), QColor::fromRgbF(0.93f, 0.33f, 0.36f));
    EXPECT_EQ(jobStateTint(Job::State::converting, true), Palette::color(Palette::Role::accentSoft, true));
}

TEST(ProgressBar, FillSheenAndSegment) {
    ProgressBarGeometry bar;
    bar.setWidth(200);
    bar.setHeight(4);
    bar.setActive(true);
    bar.setProgress(0);
    EXPECT_EQ(bar.fillWidth(), 4);  // a dot as wide as the bar is high
    bar.setProgress(1.3);
    EXPECT_EQ(bar.fillWidth(), 200);
    EXPECT_FALSE(bar.sheenVisible());  // full: no sheen, even while active
    bar.setProgress(0.5);
    EXPECT_TRUE(bar.sheenVisible());
    bar.setPhase(ProgressBarGeometry::restingPhase);
    EXPECT_DOUBLE_EQ(bar.sheenX(), (100 + 70) * 0.35 - 70);
    bar.setProgress(-1);
    EXPECT_TRUE(bar.indeterminate());
    EXPECT_DOUBLE_EQ(bar.segmentX(), 0.155 * 200);
    EXPECT_EQ(bar.segmentWidth(), 60);
    bar.setProgress(std::nan(""));
    EXPECT_TRUE(bar.indeterminate());
}
