#include "audio/engine/MixControls.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace marovelle {

void MixControls::setCrossfader(double value) {
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, -1.0, 1.0);
    const bool changed = value != crossfader_;
    crossfader_ = value;
    if (changed)
        emit crossfaderChanged(value);
    emit reported(QStringLiteral("crossfader"), value);
    if (crossfaderDidChange)
        crossfaderDidChange();
}

void MixControls::setCueMix(double value) {
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, 0.0, 1.0);
    if (value == cueMix_)
        return;
    cueMix_ = value;
    emit cueMixChanged();
}

void MixControls::setHeadphoneVolume(double value) {
    if (!std::isfinite(value))
        return;
    value = std::clamp(value, 0.0, 1.5);
    if (value == headphoneVolume_)
        return;
    headphoneVolume_ = value;
    emit headphoneVolumeChanged();
}

} // namespace marovelle
