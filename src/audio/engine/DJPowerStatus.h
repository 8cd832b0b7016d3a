#pragma once

#include <QString>

namespace marovelle {

// The internal battery at a glance: its charge, the adapter and whether it charges.
struct DJPowerStatus {
    int percent = 0;  // 0 … 100
    bool pluggedIn = false;
    bool charging = false;

    bool operator==(const DJPowerStatus&) const = default;

    QString symbolName() const;
    // A short German line, looked up.
    QString text() const;
};

} // namespace marovelle
