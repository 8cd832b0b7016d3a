#include "ui/kit/WindowChrome.h"

#include <cmath>

namespace marovelle {

bool WindowChrome::offerTopInset(double inset) {
    if (m_resizing || !std::isfinite(inset) || inset <= 0 || std::abs(inset - m_topInset) <= 0.5)
        return false;
    m_topInset = inset;
    emit topInsetChanged();
    return true;
}

}  // namespace marovelle
