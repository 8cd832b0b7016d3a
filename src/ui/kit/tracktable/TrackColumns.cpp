#include "ui/kit/tracktable/TrackColumns.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

double TrackColumns::leadingInset(TrackDensity::Value density) {
    switch (density) {
    case TrackDensity::tight: return 39;
    case TrackDensity::list: return 10;
    case TrackDensity::comfortable: break;
    }
    return 44;
}

TrackColumns TrackColumns::compute(const Inputs& in) {
    if (!(in.width > 20))
        return empty();
    TrackColumns c;
    const double width = in.width;
    double r = width - 8;

    // Row buttons: wider when a label of three or more letters stands without a symbol.
    const auto& actions = in.actions ? *in.actions : std::vector<TrackRowAction>{};
    const bool wide = std::ranges::any_of(actions, [](const TrackRowAction& a) {
        return !a.systemImage && a.label.size() >= 3;
    });
    c.buttonWidth = wide ? 34 : 28;
    if (!actions.empty())
        r -= double(actions.size()) * (c.buttonWidth + 4) - 4;
    c.buttonsX = r;
    r -= 6;

    // The fixed columns from the right; they never give way to a narrow list.
    if (in.anyNote) {
        c.extraX = r - 62;
        r = *c.extraX - 8;
    }
    if (!in.compact) {
        c.durationX = r - 38;
        r = *c.durationX - 8;
    }
    if (in.anyRating) {
        c.ratingX = r - 58;
        r = *c.ratingX - 8;
    }
    c.bpmX = r - 42;
    r = c.bpmX - 8;
    if (in.anyKey) {
        c.keyX = r - 30;
        r = *c.keyX - 10;
    }

    c.playedSlot = in.engine ? 13 : 0;
    c.contentX = c.playedSlot + leadingInset(in.density);

    // Detail columns: the wide ones give way first, narrower ones are still tried.
    double budget = r - c.contentX - 326;
    std::vector<TrackDetailColumn::Value> taken;
    for (TrackDetailColumn::Value v : TrackDetailColumn::allCases) {
        if (!in.detailColumns.contains(v) || budget < TrackDetailColumn::spaceNeeded(v))
            continue;
        taken.push_back(v);
        budget -= TrackDetailColumn::spaceNeeded(v);
    }
    if (!taken.empty()) {
        double cursor = r - 16;
        for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
            const double w = TrackDetailColumn::width(*it);
            const double x = cursor - w;
            c.details[size_t(*it)] = QRectF(x, 0, w, 15);
            cursor = x - 12;
        }
        r = cursor;
    }

    const double cw = std::max(0.0, r - c.contentX - 10);
    c.contentWidth = cw;

    double ratio = cw > 0 ? (cw - 90 - 44) / cw : 0;
    if (in.density == TrackDensity::list)
        ratio = 0;
    double tw = 0;
    if (in.density == TrackDensity::list || ratio < 0.28) {
        tw = std::max(0.0, cw - 22);
        c.previewX = c.waveX = c.contentX + tw + 4;
        c.waveWidth = 0;
        c.textShareLimit = 0.92;
    } else {
        c.textShareLimit = std::min(ratio, 0.92);
        const double share = std::clamp(in.textShare, 0.28, c.textShareLimit);
        tw = std::round(cw * share);
        c.waveWidth = cw - tw - 44;
        c.previewX = c.contentX + tw + 4;
        c.waveX = c.contentX + tw + 38;
    }

    const double t = std::max(0.0, tw - 10);
    c.titleX = c.contentX;
    if (t >= 124) {
        const double a = std::clamp(in.artistShare, 0.15, 0.7);
        c.artistWidth = std::max(56.0, std::min(std::round(t * a), t - 68));
        c.titleWidth = std::max(56.0, t - c.artistWidth - 12);
        c.artistX = c.contentX + c.titleWidth + 12;
    } else {
        c.titleWidth = std::max(t, 20.0);
        c.artistX = 0;
        c.artistWidth = 0;
    }
    return c;
}

}  // namespace marovelle
