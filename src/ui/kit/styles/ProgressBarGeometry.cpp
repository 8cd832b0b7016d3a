#include "ui/kit/styles/ProgressBarGeometry.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

void ProgressBarGeometry::set(double& field, double value) {
    if (field == value || (std::isnan(field) && std::isnan(value)))
        return;
    field = value;
    emit changed();
}

void ProgressBarGeometry::setActive(bool v) {
    if (v == m_active)
        return;
    m_active = v;
    emit changed();
}

bool ProgressBarGeometry::indeterminate() const { return !(m_progress >= 0); }

double ProgressBarGeometry::fillWidth() const {
    if (indeterminate())
        return 0;
    return std::max(m_height, m_width * std::min(m_progress, 1.0));
}

bool ProgressBarGeometry::sheenVisible() const { return !indeterminate() && m_active && m_progress < 1; }

double ProgressBarGeometry::sheenX() const { return (fillWidth() + sheenWidth) * m_phase - sheenWidth; }

double ProgressBarGeometry::segmentX() const { return 1.3 * m_width * m_phase - 0.3 * m_width; }

double ProgressBarGeometry::segmentWidth() const { return 0.3 * m_width; }

}  // namespace marovelle
