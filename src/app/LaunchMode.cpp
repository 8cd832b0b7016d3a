#include "app/LaunchMode.h"

#include <QRegularExpression>

namespace marovelle {

LaunchMode::Value LaunchMode::choose(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("-midiMonitor")))
        return midiMonitor;
    if (arguments.contains(QStringLiteral("-djBenchmark")))
        return djBenchmark;
    if (arguments.contains(QStringLiteral("-libraryShowcase")))
        return libraryShowcase;
    if (arguments.contains(QStringLiteral("-libraryBenchmark")))
        return libraryBenchmark;
    return none;
}

bool LaunchMode::skipsIntro(const QStringList& arguments, bool showIntro) {
    for (const char* flag : {"-djBenchmark", "-libraryBenchmark", "-libraryShowcase"})
        if (arguments.contains(QString::fromLatin1(flag)))
            return true;
    return !showIntro;
}

std::optional<int> LaunchMode::startDelayMs(Value mode) {
    switch (mode) {
    case djBenchmark:
    case libraryBenchmark:
        return 3000;
    case libraryShowcase:
        return 1000;
    case none:
    case midiMonitor:
        break;
    }
    return std::nullopt;
}

std::optional<QSize> LaunchMode::windowSize(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return size;
}

}  // namespace marovelle
