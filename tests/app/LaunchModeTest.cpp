#include <gtest/gtest.h>

#include "app/LaunchMode.h"

using namespace marovelle;

TEST(LaunchMode, ArgumentCombinations) {
    const struct {
        QStringList arguments;
        LaunchMode::Value mode;
        bool skipsIntro;  // with the intro setting on
    } cases[] = {
        {{}, LaunchMode::none, false},
        {{"-midiMonitor", "-djBenchmark"}, LaunchMode::midiMonitor, true},
        {{"-libraryBenchmark", "-djBenchmark"}, LaunchMode::djBenchmark, true},
        {{"-libraryBenchmark", "-libraryShowcase"}, LaunchMode::libraryShowcase, true},
        {{"-libraryBenchmark"}, LaunchMode::libraryBenchmark, true},
        // Whole arguments only.
        {{"-libraryBenchmarks", "libraryShowcase", "--djBenchmark"}, LaunchMode::none, false},
        {{"/music/Set.mp3"}, LaunchMode::none, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LaunchMode::choose(c.arguments), c.mode) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(LaunchMode::skipsIntro(c.arguments, true), c.skipsIntro) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(LaunchMode::skipsIntro(c.arguments, false));
    }
    // Only the stress tests and the showcase size the window, and only they start a run.
    EXPECT_FALSE(LaunchMode::sizesWindow(LaunchMode::midiMonitor));
    EXPECT_TRUE(LaunchMode::sizesWindow(LaunchMode::libraryShowcase));
    EXPECT_EQ(LaunchMode::startDelayMs(LaunchMode::libraryShowcase), 1000);
    EXPECT_EQ(LaunchMode::startDelayMs(LaunchMode::libraryBenchmark), 3000);
    EXPECT_EQ(LaunchMode::startDelayMs(LaunchMode::none), std::nullopt);
}

TEST(LaunchMode, WindowSizeText) {
    EXPECT_EQ(LaunchMode::windowSize(QStringLiteral("1440x900")), QSize(1440, 900));
    for (const char* bad : {"", "1440", "1440x", "x900", "0x900", "1440X900", " 1440x900", "-1x5", "1e3x900"})
        EXPECT_EQ(LaunchMode::windowSize(QString::fromLatin1(bad)), std::nullopt) << bad;
}
