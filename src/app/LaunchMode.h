#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace marovelle {

// The diagnostic and demonstration modes a launch argument asks for, each argument compared
// as a whole.
class LaunchMode {
public:
    enum Value { none, midiMonitor, djBenchmark, libraryShowcase, libraryBenchmark };

    // The first that applies: the MIDI monitor, then the DJ stress test, the showcase and
    // the library stress test.
    static Value choose(const QStringList& arguments);
    // The stress tests and the showcase open the window without the intro, as does the
    // setting that turned the intro off.
    static bool skipsIntro(const QStringList& arguments, bool showIntro);
    // The modes that size the window for their run.
    static bool sizesWindow(Value mode) { return mode == djBenchmark || mode == libraryShowcase || mode == libraryBenchmark; }
    // How long after the window shows the mode starts its run; none for no run.
    static std::optional<int> startDelayMs(Value mode);
    // "<width>x<height>" with both above zero; none for anything else.
    static std::optional<QSize> windowSize(const QString& text);
    // The variable that names the size.
    static constexpr const char* windowSizeVariable = "MAROVELLE_WINDOW_SIZE";
};

}  // namespace marovelle
