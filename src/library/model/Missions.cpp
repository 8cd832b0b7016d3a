#include "library/model/Missions.h"

#include <utility>

#include "text/TextLookup.h"

namespace marovelle::Missions {

namespace {

// Same colour in light and dark windows.
constexpr Tint fixed(Color c) {
    return {c, c};
}

// The desktop palette's orange in its light and dark variants.
constexpr Tint systemOrange{{1.0, 0.584, 0.0}, {1.0, 0.624, 0.039}};

// xorshift64; the wrapping arithmetic is part of the draw and must not change, or
// everybody's missions of the day change with it.
class Generator {
public:
    explicit Generator(quint64 seed) : m_state(seed) {}

    quint64 next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }

    // Unbiased index below `m` (m ≥ 1) by multiply and reject.
    quint64 below(quint64 m) {
        unsigned __int128 p = static_cast<unsigned __int128>(next()) * m;
        if (static_cast<quint64>(p) < m) {
            const quint64 t = (0 - m) % m;
            while (static_cast<quint64>(p) < t)
                p = static_cast<unsigned __int128>(next()) * m;
        }
        return static_cast<quint64>(p >> 64);
    }

private:
    quint64 m_state;
};

}  // namespace

const std::vector<Mission>& all() {
    static const std::vector<Mission> missions{
        {QStringLiteral("download"), QStringLiteral("arrow.down.circle.fill"),
         localizedText(QStringLiteral("3 Titel laden")), 3,
         {{0.08, 0.38, 0.72}, {0.32, 0.66, 0.96}},
         [](const MissionCounters& c) { return c.downloads; }},
        {QStringLiteral("sort"), QStringLiteral("rectangle.stack.badge.plus"),
         localizedText(QStringLiteral("5 Titel einsortieren")), 5,
         fixed({0.38, 0.64, 0.82}),
         [](const MissionCounters& c) { return c.tracksSorted; }},
        {QStringLiteral("listen"), QStringLiteral("headphones"),
         localizedText(QStringLiteral("5 Titel hören")), 5,
         {{0.05, 0.40, 0.70}, {0.36, 0.72, 0.98}},
         [](const MissionCounters& c) { return c.tracksPlayed; }},
        {QStringLiteral("mix"), QStringLiteral("wave.3.right"),
         localizedText(QStringLiteral("3 Übergänge erleben")), 3,
         {{0.03, 0.45, 0.34}, {0.22, 0.76, 0.60}},
         [](const MissionCounters& c) { return c.crossfades + c.djTransitions; }},
        {QStringLiteral("cue"), QStringLiteral("circle.grid.2x2.fill"),
         localizedText(QStringLiteral("4 Hot Cues setzen")), 4,
         {{0.60, 0.36, 0.00}, {0.89, 0.61, 0.28}},
         [](const MissionCounters& c) { return c.djHotCues; }},
        {QStringLiteral("next"), QStringLiteral("text.line.first.and.arrowtriangle.forward"),
         localizedText(QStringLiteral("2× „Als Nächstes“")), 2,
         systemOrange,
         [](const MissionCounters& c) { return c.queuedNext; }},
    };
    return missions;
}

qint64 dayNumber(const QDate& date) {
    static const qint64 eraStart = QDate(1, 1, 1).toJulianDay();
    if (!date.isValid() || date.toJulianDay() < eraStart)
        return 0;
    return date.toJulianDay() - eraStart + 1;
}

std::vector<Mission> draw(qint64 dayNumber) {
    const quint64 seed = dayNumber == 0 ? 0x9E3779B97F4A7C15ULL
                                        : static_cast<quint64>(dayNumber) * 2654435761ULL;
    Generator generator(seed);
    std::vector<Mission> shuffled = all();
    const size_t count = shuffled.size();
    for (size_t i = 0; i + 1 < count; ++i) {
        const size_t j = i + static_cast<size_t>(generator.below(count - i));
        std::swap(shuffled[i], shuffled[j]);
    }
    if (shuffled.size() > 3)
        shuffled.resize(3);
    return shuffled;
}

std::vector<Mission> daily(const QDate& date) {
    return draw(dayNumber(date));
}

}  // namespace marovelle::Missions
