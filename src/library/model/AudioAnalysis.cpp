#include "library/model/AudioAnalysis.h"

#include <cmath>

#include "text/TextLookup.h"
#include "library/model/Coding.h"
#include "library/model/Formatting.h"

namespace marovelle {

QLatin1StringView AudioAnalysis::keyText(CodingKeys key) {
    switch (key) {
    case CodingKeys::loudness: return QLatin1StringView("loudness");
    case CodingKeys::truePeak: return QLatin1StringView("truePeak");
    case CodingKeys::gain: return QLatin1StringView("gain");
    case CodingKeys::limited: return QLatin1StringView("limited");
    case CodingKeys::limiterUsed: return QLatin1StringView("limiterUsed");
    case CodingKeys::trimmedStart: return QLatin1StringView("trimmedStart");
    case CodingKeys::trimmedEnd: return QLatin1StringView("trimmedEnd");
    case CodingKeys::bpm: return QLatin1StringView("bpm");
    case CodingKeys::key: return QLatin1StringView("key");
    }
    return {};
}

std::optional<AudioAnalysis::CodingKeys> AudioAnalysis::codingKey(QStringView text) {
    for (CodingKeys key : allCodingKeys) {
        if (text == keyText(key))
            return key;
    }
    return std::nullopt;
}

QString AudioAnalysis::summaryText() const {
    QStringList parts;
    if (std::abs(gain) >= 0.05)
        parts << (gain > 0 ? QStringLiteral("+") : QString()) + formatLocalizedNumber(1, gain) + QStringLiteral(" dB");
    const double trimmed = trimmedStart + trimmedEnd;
    if (trimmed >= 0.05)
        parts << formatLocalizedNumber(1, trimmed) + localizedText(QStringLiteral(" s Stille weg"));
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> AudioAnalysis::bpmText() const {
    if (!bpm)
        return std::nullopt;
    // QString::asprintf never uses the locale: always a point, never grouping.
    return QString::asprintf("%.1f", *bpm);
}

void AudioAnalysis::fillKeyAndTempo(std::optional<AudioAnalysis>& analysis, std::optional<qint64> key,
                                    std::optional<double> tempo) {
    AudioAnalysis filled = analysis.value_or(AudioAnalysis{});
    if (!filled.bpm)
        filled.bpm = tempo;
    if (!filled.key)
        filled.key = key;
    analysis = filled;
}

AudioAnalysis AudioAnalysis::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    using K = CodingKeys;
    return {
        .loudness = r.optional<double>(keyText(K::loudness)),
        .truePeak = r.optional<double>(keyText(K::truePeak)),
        .gain = r.required<double>(keyText(K::gain)),
        .limited = r.required<bool>(keyText(K::limited)),
        .limiterUsed = r.required<bool>(keyText(K::limiterUsed)),
        .trimmedStart = r.required<double>(keyText(K::trimmedStart)),
        .trimmedEnd = r.required<double>(keyText(K::trimmedEnd)),
        .bpm = r.optional<double>(keyText(K::bpm)),
        .key = r.optional<qint64>(keyText(K::key)),
    };
}

QJsonValue AudioAnalysis::toJson() const {
    using K = CodingKeys;
    return coding::Writer()
        .putIfPresent(keyText(K::loudness), loudness)
        .putIfPresent(keyText(K::truePeak), truePeak)
        .put(keyText(K::gain), gain)
        .put(keyText(K::limited), limited)
        .put(keyText(K::limiterUsed), limiterUsed)
        .put(keyText(K::trimmedStart), trimmedStart)
        .put(keyText(K::trimmedEnd), trimmedEnd)
        .putIfPresent(keyText(K::bpm), bpm)
        .putIfPresent(keyText(K::key), key);
}

}  // namespace marovelle
