// Feeds arbitrary bytes to the reading of a ".twf" analysis cache file. The audio file's
// identity is taken from the input's own header, so the fuzzer gets past that check.
// Whatever decodes is written and read back to the same bytes.
#include "FuzzSupport.h"

#include <cstring>

#include "audio/deck/AnalysisCache.h"

using namespace marovelle;
using fuzz::check;

namespace {

fuzz::Seeds seeds() {
    fuzz::Seeds out;
    for (const size_t points : {size_t(3), size_t(400), size_t(1'000'000)}) {
        AnalysisCache::Entry entry;
        for (auto* values : {&entry.waveform.amplitude, &entry.waveform.low, &entry.waveform.mid, &entry.waveform.high}) {
            values->resize(points);
            for (size_t i = 0; i < points; ++i)
                (*values)[i] = float(i % 256) / 255.0f;
        }
        entry.estimatedBPM = 127.9;
        entry.grid = BeatGrid::Result{.firstBeat = 0.12, .bpm = 128, .confidence = 0.9, .downbeatConfidence = 0.7};
        entry.gridInputBPM = 128;
        out.emplace_back(QStringLiteral("points-%1.twf").arg(points),
                         AnalysisCache::encode(entry, {.size = 5'000'000, .modificationTime = 7.5e8}));
    }
    return out;
}

}  // namespace

MAROVELLE_FUZZ_APPLICATION_WITH_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    AnalysisCache::FileIdentity identity;
    if (size >= 24) {
        std::memcpy(&identity.size, data + 8, sizeof identity.size);
        std::memcpy(&identity.modificationTime, data + 16, sizeof identity.modificationTime);
    }
    const auto entry = AnalysisCache::decode(input, identity);
    if (!entry)
        return 0;
    // Older versions lose what is never written; from then on the bytes stay the same.
    const QByteArray written = AnalysisCache::encode(*entry, identity);
    const auto again = AnalysisCache::decode(written, identity);
    check(again.has_value());
    check(AnalysisCache::encode(*again, identity) == written);
    return 0;
}
