#include "audio/output/AudioReserve.h"

#include <algorithm>
#include <cmath>

#include "text/TextLookup.h"
#include "library/model/Formatting.h"

namespace marovelle::AudioReserve {

QList<Choice> Choice::allCases() {
    return {automatic, low, balanced, safe};
}

std::optional<Choice> Choice::fromRaw(const QString& raw) {
    for (const Choice choice : allCases())
        if (choice.rawValue() == raw)
            return choice;
    return std::nullopt;
}

QString Choice::rawValue() const {
    switch (value_) {
    case automatic:
        return QStringLiteral("automatic");
    case low:
        return QStringLiteral("low");
    case balanced:
        return QStringLiteral("balanced");
    case safe:
        return QStringLiteral("safe");
    }
    return {};
}

QString Choice::label() const {
    switch (value_) {
    case automatic:
        return localizedText(QStringLiteral("Automatisch"));
    case low:
        return localizedText(QStringLiteral("Kurz · 128"));
    case balanced:
        return localizedText(QStringLiteral("Mittel · 256"));
    case safe:
        return localizedText(QStringLiteral("Sicher · 512"));
    }
    return {};
}

QString Choice::detail() const {
    switch (value_) {
    case automatic:
        return localizedText(QStringLiteral(
            "Beginnt mit der Vorgabe des Geräts und vergrößert den Puffer selbst, sobald Aussetzer gemeldet werden"));
    case low:
        return localizedText(QStringLiteral("Kürzeste Reaktion am Jog-Rad, geringste Reserve bei Last"));
    case balanced:
        return localizedText(QStringLiteral("Üblicher Wert für Controller-Sets"));
    case safe:
        return localizedText(
            QStringLiteral("Mehr Reserve auf lüfterlosen Geräten und bei paralleler Vorbereitung"));
    }
    return {};
}

std::optional<std::uint32_t> Choice::frames() const {
    switch (value_) {
    case automatic:
        return std::nullopt;
    case low:
        return 128u;
    case balanced:
        return 256u;
    case safe:
        return 512u;
    }
    return std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> frameRange(std::uint32_t device, AudioHardware& hardware) {
    const auto range = hardware.bufferFrameSizeRange(device);
    // NaN fails both comparisons.
    if (!range || !(range->first > 0) || !(range->first <= range->second))
        return std::nullopt;
    const auto toFrames = [](double v) { return std::uint32_t(std::min(v, 4294967295.0)); };
    return std::pair{toFrames(range->first), toFrames(range->second)};
}

std::optional<std::uint32_t> apply(std::uint32_t frames, std::uint32_t device, AudioHardware& hardware) {
    using F = AudioHardware::FrameProperty;
    const auto range = frameRange(device, hardware);
    if (!range)
        return std::nullopt;
    const std::uint32_t wanted = std::min(std::max(frames, range->first), range->second);
    const auto current = hardware.frameProperty(device, F::bufferFrameSize);
    if (current && *current != 0 && *current == wanted)
        return wanted;
    // A device may refuse quietly; what it reads back afterwards is what counts.
    hardware.setBufferFrameSize(device, wanted);
    const auto now = hardware.frameProperty(device, F::bufferFrameSize);
    if (!now || *now == 0)
        return std::nullopt;
    return now;
}

QString framesLabel(std::uint32_t frames, double sampleRate) {
    const double ms = sampleRate > 0 ? double(frames) / sampleRate * 1000.0 : 0.0;
    return localizedText(QStringLiteral("{0} Frames · {1} ms"),
                         {QString::number(frames), formatLocalizedNumber(1, ms)});
}

QString sampleRateText(double rate) {
    const double khz = rate / 1000.0;
    if (std::isfinite(khz) && khz == std::trunc(khz) && std::abs(khz) < 1e15)
        return QString::number(static_cast<long long>(khz));
    return formatLocalizedNumber(1, khz);
}

std::optional<std::uint32_t> automaticRaise(std::uint32_t currentFrames, std::uint32_t deviceMaximum) {
    const std::uint64_t doubled = std::uint64_t(currentFrames) * 2;
    if (currentFrames == 0 || doubled > automaticRaiseLimit || doubled > deviceMaximum)
        return std::nullopt;
    return std::uint32_t(doubled);
}

}  // namespace marovelle::AudioReserve
