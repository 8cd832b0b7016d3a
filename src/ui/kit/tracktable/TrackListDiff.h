#pragma once

#include <QUuid>

#include <vector>

namespace marovelle {

// The smallest change of a list's rows, by id, as ranges a model can announce in order:
// removals (from the end), block moves, then insertions. A list with repeated ids, or
// whose new order needs many moves, is reset instead, unless it was or becomes empty.
struct TrackListDiff {
    enum class Kind { remove, move, insert };
    struct Step {
        Kind kind;
        int first;
        int last;         // inclusive
        int destination;  // move: the index the block goes in front of, in the list as it is
        bool operator==(const Step&) const = default;
    };

    static constexpr int moveLimit = 8;

    bool reset = false;
    std::vector<Step> steps;

    static TrackListDiff between(const std::vector<QUuid>& before, const std::vector<QUuid>& after);
    // `before` changed by the steps, as a model applies them (tests check the steps with it).
    static std::vector<QUuid> applied(std::vector<QUuid> before, const TrackListDiff& diff,
                                      const std::vector<QUuid>& after);
};

}  // namespace marovelle
