#pragma once

#include <QDate>
#include <QString>

#include <vector>

#include "library/model/MissionCounters.h"

namespace marovelle {

// Small daily goals: six missions, of which every calendar day draws the same three.
namespace Missions {

// sRGB components from 0 to 1, fully opaque.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const Color&) const = default;
};

// Accent colour for a light and a dark window.
struct Tint {
    Color light;
    Color dark;

    Color resolved(bool darkAppearance) const { return darkAppearance ? dark : light; }
    bool operator==(const Tint&) const = default;
};

struct Mission {
    QString id;     // also the key of the day's baseline in the statistics
    QString icon;   // symbol name
    QString title;  // in the interface language
    int goal = 0;
    Tint tint;
    qint64 (*value)(const MissionCounters&) = nullptr;

    bool operator==(const Mission&) const = default;
};

// The six missions in their fixed order (the draw depends on it); titles are looked up
// once, on first use.
const std::vector<Mission>& all();

// The three missions of the date's calendar day, in the order drawn.
std::vector<Mission> daily(const QDate& date);

// Ordinal of the day in the Gregorian era (0001-01-01 is 1); 0 when there is none.
qint64 dayNumber(const QDate& date);
// The draw behind `daily` for one day number.
std::vector<Mission> draw(qint64 dayNumber);

}  // namespace Missions

}  // namespace marovelle
