#pragma once

#include <QDateTime>

namespace marovelle {

// A point in time as seconds since 2001-01-01 00:00:00 UTC, kept as the stored double
// so that a read and a write give back the very same number.
struct Date {
    static constexpr qint64 referenceEpochSeconds = 978307200;  // 2001-01-01 in Unix time

    double secondsSinceReferenceDate = 0;

    constexpr Date() = default;
    constexpr explicit Date(double seconds) : secondsSinceReferenceDate(seconds) {}

    static Date now();
    static Date fromDateTime(const QDateTime& dt);
    static Date fromUnixSeconds(double seconds) { return Date(seconds - double(referenceEpochSeconds)); }

    QDateTime toDateTime() const;  // UTC, millisecond precision
    double unixSeconds() const { return secondsSinceReferenceDate + double(referenceEpochSeconds); }

    auto operator<=>(const Date&) const = default;
};

}  // namespace marovelle
