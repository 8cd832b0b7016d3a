#include <QPalette>

#include <gtest/gtest.h>

#include <cmath>

#include "ui/kit/Palette.h"
#include "ui/kit/ShortcutHint.h"
#include "ui/kit/motion/Motion.h"
#include "ui/kit/motion/Transitions.h"

using namespace marovelle;

namespace {

void expectRgb(const QColor& c, double r, double g, double b, const char* what) {
    EXPECT_NEAR(c.redF(), r, 0.002) << what;
    EXPECT_NEAR(c.greenF(), g, 0.002) << what;
    EXPECT_NEAR(c.blueF(), b, 0.002) << what;
}

}  // namespace

TEST(Palette, DynamicColoursFollowTheSchemeAndFixedOnesDoNot) {
    using R = Palette::Role;
    struct Case {
        R role;
        const char* name;
        double dark[3];
        double light[3];
    };
    const Case cases[] = {
        {R::accent, "accent", {0.32, 0.66, 0.96}, {0.08, 0.38, 0.72}},
        {R::warning, "warning", {0.89, 0.61, 0.28}, {0.60, 0.36, 0.00}},
        {R::success, "success", {0.22, 0.76, 0.60}, {0.03, 0.45, 0.34}},
        {R::surface, "surface", {0.078, 0.088, 0.105}, {1, 1, 1}},
        {R::accentDeep, "accentDeep", {0.23, 0.48, 0.76}, {0.23, 0.48, 0.76}},
        {R::accentSoft, "accentSoft", {0.38, 0.64, 0.82}, {0.38, 0.64, 0.82}},
        {R::orange, "orange", {1.00, 0.56, 0.14}, {1.00, 0.56, 0.14}},
        {R::spectrumPink, "spectrumPink", {1.00, 0.47, 0.66}, {1.00, 0.47, 0.66}},
    };
    for (const Case& c : cases) {
        expectRgb(Palette::color(c.role, true), c.dark[0], c.dark[1], c.dark[2], c.name);
        expectRgb(Palette::color(c.role, false), c.light[0], c.light[1], c.light[2], c.name);
    }
    // Switching the scheme recolours the fills built on the accent at once.
    Palette palette;
    const QColor darkFill = palette.accentFill();
    palette.setDark(false);
    EXPECT_NE(palette.accentFill().rgb(), darkFill.rgb());
    EXPECT_NEAR(palette.accentFill().alphaF(), 0.12, 0.002);
    EXPECT_NEAR(palette.accentFillStrong().alphaF(), 0.16, 0.002);
    // The spectrum runs from leading to trailing through its five colours, the highlight second.
    const Palette::Gradient spectrum = Palette::gradient(Palette::GradientRole::spectrum, false);
    ASSERT_EQ(spectrum.stops.size(), 5u);
    EXPECT_EQ(spectrum.stops[1], Palette::color(R::highlight, false));
    EXPECT_EQ(spectrum.start, QPointF(0, 0.5));
    EXPECT_EQ(Palette::Gradient::fromVariant(spectrum.toVariant()), spectrum);
}

TEST(Palette, SchemeFollowsTheSettingElseTheDesktop) {
    QPalette darkDesktop, lightDesktop;
    darkDesktop.setColor(QPalette::Window, QColor(30, 30, 30));
    lightDesktop.setColor(QPalette::Window, QColor(240, 240, 240));
    EXPECT_TRUE(Palette::schemeIsDark(QStringLiteral("dark"), lightDesktop));
    EXPECT_FALSE(Palette::schemeIsDark(QStringLiteral("light"), darkDesktop));
    EXPECT_TRUE(Palette::schemeIsDark(QString(), darkDesktop));
    EXPECT_FALSE(Palette::schemeIsDark(QStringLiteral("sepia"), lightDesktop));
    // A label on the primary colour reads softer; any other tint stays.
    EXPECT_NEAR(Palette::labelOnTint(Palette::color(Palette::Role::primary, true), 0.85, true).alphaF(), 0.85, 0.002);
    EXPECT_EQ(Palette::labelOnTint(Qt::red, 0.85, true), QColor(Qt::red));
}

TEST(Motion, SpringsSettleAndOvershootAsTheirDampingSays) {
    // No overshoot at full damping, visible overshoot at 0.62.
    EXPECT_EQ(Motion::settle().overshoot(), 0);
    EXPECT_NEAR(Motion::bouncy().overshootFraction(), 0.084, 0.002);
    EXPECT_GT(Motion::bouncy().overshoot(), Motion::standard().overshoot());
    for (const MotionCurve& curve : {Motion::standard(), Motion::snappy(), Motion::settle(), Motion::gentle(),
                                     Motion::smooth(), Motion::bouncy(), Motion::slow()}) {
        EXPECT_EQ(curve.valueAt(0), 0);
        EXPECT_NEAR(curve.valueAt(curve.duration() / 1000.0), 1, 0.0101);
        EXPECT_NEAR(curve.easing().valueForProgress(1), 1, 1e-9);
    }
    EXPECT_GT(Motion::slow().duration(), Motion::snappy().duration());
    // Ramps are their length, eased as named.
    EXPECT_EQ(Motion::hover().duration(), 180);
    EXPECT_EQ(Motion::fade().duration(), 200);
    EXPECT_EQ(Motion::exit().easingType(), int(QEasingCurve::InCubic));
    EXPECT_DOUBLE_EQ(Motion::quick().valueAt(1), 1);
}

TEST(Transitions, PhasesAndAppearEffects) {
    const auto value = [](const QVariantMap& m, const char* key) { return m.value(QLatin1String(key)).toDouble(); };
    // Scale 1 only fades; direction 0 only fades.
    EXPECT_EQ(value(Transitions::fadeScale(Transitions::WillAppear, 1), "scale"), 1);
    EXPECT_EQ(value(Transitions::fadeScale(Transitions::WillAppear, 0.9), "scale"), 0.9);
    EXPECT_EQ(value(Transitions::fadeScale(Transitions::Identity, 0.9), "opacity"), 1);
    EXPECT_EQ(value(Transitions::slide(Transitions::WillAppear, 1), "x"), 44);
    EXPECT_EQ(value(Transitions::slide(Transitions::DidDisappear, 1), "x"), -44);
    EXPECT_EQ(value(Transitions::slide(Transitions::WillAppear, 0), "x"), 0);
    EXPECT_EQ(value(Transitions::textMorph(Transitions::WillAppear), "y"), 7);
    EXPECT_EQ(value(Transitions::textMorph(Transitions::DidDisappear), "y"), -7);
    // Reduced motion: in place and full size from the first frame, only fading.
    const QVariantMap reduced = Transitions::appear(false, true, 12, 0.96);
    EXPECT_EQ(value(reduced, "opacity"), 0);
    EXPECT_EQ(value(reduced, "y"), 0);
    EXPECT_EQ(value(reduced, "scale"), 1);
    EXPECT_EQ(value(Transitions::appear(false, false, 12, 0.96), "y"), 12);
    EXPECT_EQ(value(Transitions::rowAppear(false), "y"), 10);
}

TEST(ShortcutHint, SplitsOnlyARecognisableShortcutAtTheEnd) {
    struct Case {
        const char* text;
        const char* label;
        const char* shortcut;  // nullptr: none
    };
    const Case cases[] = {
        {"Einstellungen (⌘,)", "Einstellungen", "⌘,"},
        {"Feature vorschlagen oder Fehler melden (⌥⇧⌘F)", "Feature vorschlagen oder Fehler melden", "⌥⇧⌘F"},
        {"Eigene Titel hinzufügen: MP3, M4A, WAV, FLAC … (⌘O)", "Eigene Titel hinzufügen: MP3, M4A, WAV, FLAC …", "⌘O"},
        {"So geht's: melden, mitsenden, verfolgen (⌘?)", "So geht's: melden, mitsenden, verfolgen (⌘?)", nullptr},
        {"Speichern (⌘S)  ", "Speichern (⌘S)  ", nullptr},
        {"Hinweis (alt) Suchen (⌘F)", "Hinweis (alt) Suchen", "⌘F"},
        {"(⌘F)", "", "⌘F"},
        {"Leer ()", "Leer ()", nullptr},
        {"Neun (⌘⇧⌥⌃ABCDE)", "Neun (⌘⇧⌥⌃ABCDE)", nullptr},
        {"Acht (⌘⇧⌥⌃ABCD)", "Acht", "⌘⇧⌥⌃ABCD"},
        {"Suchen (⌘ F)", "Suchen", "⌘F"},
        {"Schließen (esc)", "Schließen", "esc"},
        {"Schließen (Esc)", "Schließen", "Esc"},
        {"Erschienen (1997)", "Erschienen", "1997"},
        {"Lauter (+)", "Lauter (+)", nullptr},
        {"Pause (play)", "Pause (play)", nullptr},
        {"\tVorhören (␣)", "Vorhören", "␣"},
    };
    for (const Case& c : cases) {
        const ShortcutHint hint = splitShortcutHint(QString::fromUtf8(c.text));
        EXPECT_EQ(hint.label, QString::fromUtf8(c.label)) << c.text;
        EXPECT_EQ(hint.shortcut, c.shortcut ? std::optional(QString::fromUtf8(c.shortcut)) : std::nullopt) << c.text;
    }
}
