#pragma once

#include <QColor>

namespace marovelle {

// The display colour of a key index 0…23: hue around the circle of fifths, brightness
// chosen for contrast on the dark lists. Out-of-range keys give an invalid colour.
QColor musicalKeyColor(int key);

}  // namespace marovelle
