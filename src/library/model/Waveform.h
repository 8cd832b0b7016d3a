#pragma once

#include <QUuid>

#include <optional>
#include <vector>

namespace marovelle {

// A track's envelopes: overall amplitude and three bands (split at 250 Hz and 2500 Hz),
// with an optional loudness curve.
//
// One point per equal run of samples from the start of the track (only the last may be
// shorter). `amplitude` is the normalised level 0...1; `low`, `mid` and `high` are weighted
// band shares that add up to 1. `loudness` is present only on reduced waveforms.
struct Waveform {
    QUuid id;
    std::vector<float> amplitude;
    std::vector<float> low;
    std::vector<float> mid;
    std::vector<float> high;
    std::optional<std::vector<float>> loudness;

    // The rules every producer applies to its raw points (root mean squares of the full
    // signal and of each band, one value per point): the amplitude is normalised to the
    // 98.5th percentile and compressed, the bands become weighted shares. New id, no loudness.
    static Waveform fromRawPoints(std::vector<float> amplitude, std::vector<float> low, std::vector<float> mid,
                                  std::vector<float> high);

    // At most `points` points for display and transfer: each holds the peak amplitude, the
    // mean band shares and, as loudness, the root mean square of the amplitude of the points
    // it merges, under a new id. Asked for fewer than 1 point, or for no fewer than there
    // are, it returns this waveform (same id) with its amplitude as loudness.
    Waveform reduced(int points) const;

    bool operator==(const Waveform&) const = default;
};

}  // namespace marovelle
