#include "ui/kit/MusicalKeyColor.h"

#include "audio/engine/companions/MusicalKey.h"

namespace marovelle {

QColor musicalKeyColor(int key) {
    if (key < 0 || key > 23)
        return {};
    const MusicalKey::ColorComponents c = MusicalKey::colorComponents(key);
    return QColor::fromHsvF(float(c.hue), float(c.saturation), float(c.brightness));
}

}  // namespace marovelle
