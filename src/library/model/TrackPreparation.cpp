#include "library/model/TrackPreparation.h"

#include <cmath>

#include "library/model/Coding.h"
#include "library/model/UnicodeText.h"

namespace marovelle {

TrackPreparation TrackPreparation::fromJson(const QJsonValue& v) {
    const coding::Reader r(v);
    return {
        .schema_version = r.required<qint64>(QLatin1StringView("schema_version")),
        .timebase = r.required<QString>(QLatin1StringView("timebase")),
        .analysis_version = r.required<qint64>(QLatin1StringView("analysis_version")),
        .analysis = r.optional<AudioAnalysis>(QLatin1StringView("analysis")),
        .memory = r.optional<DJMemory>(QLatin1StringView("memory")),
    };
}

QJsonValue TrackPreparation::toJson() const {
    coding::Writer w;
    w.put(QLatin1StringView("schema_version"), schema_version)
        .put(QLatin1StringView("timebase"), timebase)
        .put(QLatin1StringView("analysis_version"), analysis_version)
        .putIfPresent(QLatin1StringView("analysis"), analysis)
        .putIfPresent(QLatin1StringView("memory"), memory);
    return w;
}

}  // namespace marovelle

namespace marovelle {

namespace {

bool within(double value, double duration) {
    return std::isfinite(value) && value >= 0 && value <= duration;
}

bool within(const std::optional<double>& value, double duration) {
    return value && within(*value, duration);
}

std::optional<double> carried(const std::optional<double>& value, double duration) {
    return within(value, duration) ? value : std::nullopt;
}

// Names travel to other people: no paths, links or hidden characters.
std::optional<QString> cueName(const std::optional<QString>& name, int limit) {
    if (!name)
        return std::nullopt;
    if (name->contains(QLatin1StringView("://")) || name->contains(QLatin1StringView("/Users/")) ||
        name->contains(u'\\') || containsControlOrFormat(*name))
        return std::nullopt;
    return DJMemory::cleanName(name, limit);
}

}  // namespace

bool containsNonHexCharacter(QStringView text) {
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return true;
    }
    return false;
}

TrackPreparation TrackPreparation::make(std::optional<AudioAnalysis> analysis, std::optional<DJMemory> memory) {
    return {1, QString(currentTimebase), 1, std::move(analysis), std::move(memory)};
}

std::optional<TrackPreparation> TrackPreparation::sanitized(const AudioIdentity& identity) const {
    if (identity.version != AudioIdentity::currentVersion || identity.sha256.size() != 64 ||
        containsNonHexCharacter(identity.sha256) || identity.audioBytes < 1 || identity.frames < 2 ||
        !std::isfinite(identity.duration) || identity.duration <= 0)
        return std::nullopt;
    if (schema_version != 1 || timebase != currentTimebase || analysis_version != 1)
        return std::nullopt;
    const double d = identity.duration;
    TrackPreparation out{schema_version, timebase, analysis_version, std::nullopt, std::nullopt};

    if (analysis) {
        const AudioAnalysis& a = *analysis;
        AudioAnalysis clean;
        if (a.bpm && std::isfinite(*a.bpm) && *a.bpm >= 30 && *a.bpm <= 300)
            clean.bpm = a.bpm;
        if (a.key && *a.key >= 0 && *a.key <= 23)
            clean.key = a.key;
        // Loudness measured on processed audio says nothing about the other file.
        if (a.gain == 0 && a.trimmedStart + a.trimmedEnd == 0 && !a.limiterUsed) {
            auto level = [](const std::optional<double>& v) {
                return v && std::isfinite(*v) && *v >= -120 && *v <= 12 ? v : std::nullopt;
            };
            clean.loudness = level(a.loudness);
            clean.truePeak = level(a.truePeak);
        }
        out.analysis = clean;
    }

    if (memory) {
        const DJMemory& m = *memory;
        DJMemory clean;
        clean.cuePoint = carried(m.cuePoint, d);
        for (int i = 0; i < DJMemory::hotCueSlots; ++i) {
            const size_t slot = size_t(i);
            if (!within(m.hotCues[slot], d))
                continue;
            clean.hotCues[slot] = m.hotCues[slot];
            clean.hotCueNames[slot] = cueName(m.hotCueNames[slot], 14);
            clean.hotCueColors[slot] = m.hotCueColors[slot];
            if (within(m.hotLoopEnds[slot], d) && *m.hotLoopEnds[slot] > *m.hotCues[slot])
                clean.hotLoopEnds[slot] = m.hotLoopEnds[slot];
        }
        if (m.gridIsManual == true || m.gridAnalysisVersion == 4) {
            clean.gridOffset = carried(m.gridOffset, d);
            clean.gridIsManual = m.gridIsManual;
            clean.gridAnalysisVersion = m.gridAnalysisVersion;
            if (m.gridConfidence && std::isfinite(*m.gridConfidence) && *m.gridConfidence >= 0 &&
                *m.gridConfidence <= 1)
                clean.gridConfidence = m.gridConfidence;
        }
        if (m.bpm && std::isfinite(*m.bpm) && *m.bpm >= 30 && *m.bpm <= 300)
            clean.bpm = m.bpm;
        const std::optional<double> loopTempo =
            clean.bpm ? clean.bpm : (out.analysis ? out.analysis->bpm : std::nullopt);
        if (loopTempo) {
            for (const DJMemory::SavedLoop& loop : m.loops) {
                if (clean.loops.size() >= 32)
                    break;
                if (!within(loop.start, d) || !std::isfinite(loop.beats) || loop.beats < 0.125 || loop.beats > 512 ||
                    loop.start + loop.beats * 60 / *loopTempo > d)
                    continue;
                clean.loops.push_back({loop.id, loop.start, loop.beats, cueName(loop.name, 14)});
            }
        }
        clean.introEnd = carried(m.introEnd, d);
        clean.outroStart = carried(m.outroStart, d);
        for (const DJMemory::MemoryCue& cue : m.memoryCues) {
            if (clean.memoryCues.size() >= 64)
                break;
            if (!within(cue.start, d))
                continue;
            DJMemory::MemoryCue kept{cue.id, cue.start, std::nullopt, cueName(cue.name, 64), cue.color};
            if (within(cue.end, d) && *cue.end > cue.start)
                kept.end = cue.end;
            clean.memoryCues.push_back(std::move(kept));
        }
        out.memory = std::move(clean);
    }
    return out;
}

}  // namespace marovelle
