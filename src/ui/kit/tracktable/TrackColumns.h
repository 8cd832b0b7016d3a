#pragma once

#include <QRectF>

#include <array>
#include <optional>
#include <vector>

#include "ui/kit/tracktable/TrackDensity.h"
#include "ui/kit/tracktable/TrackDetailColumn.h"
#include "ui/kit/tracktable/TrackRowAction.h"

namespace marovelle {

// The one horizontal geometry that the track list, its header and its cells share, in
// points from the list's left edge.
struct TrackColumns {
    // One rectangle per shown detail column (x, y 0, width, height 15).
    std::array<std::optional<QRectF>, TrackDetailColumn::count> details{};
    double buttonWidth = 28;
    double buttonsX = 0;
    std::optional<double> extraX;     // note, 62 wide
    std::optional<double> durationX;  // 38 wide
    std::optional<double> ratingX;    // 58 wide
    double bpmX = 0;                  // 42 wide
    std::optional<double> keyX;       // 30 wide
    double previewX = 0;
    double waveX = 0;
    double waveWidth = 0;             // 0: no waveform
    double titleX = 8;
    double titleWidth = 20;
    double artistX = 0;
    double artistWidth = 0;           // 0: the artist has no column of its own
    double playedSlot = 0;
    double contentX = 0;
    double contentWidth = 0;
    double textShareLimit = 0.92;

    // What the geometry is computed from.
    struct Inputs {
        double width = 0;
        TrackDensity::Value density = TrackDensity::comfortable;
        const std::vector<TrackRowAction>* actions = nullptr;
        bool anyNote = false;
        bool anyRating = false;
        bool anyKey = false;
        bool engine = false;
        bool compact = false;
        double textShare = 0.62;
        double artistShare = 0.38;
        QSet<TrackDetailColumn::Value> detailColumns;
    };

    static TrackColumns empty() { return {}; }
    static TrackColumns compute(const Inputs& in);
    // The title's leading inset of a density.
    static double leadingInset(TrackDensity::Value density);

    std::optional<QRectF> detail(TrackDetailColumn::Value v) const { return details[size_t(v)]; }

    bool operator==(const TrackColumns&) const = default;
};

}  // namespace marovelle
