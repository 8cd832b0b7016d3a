#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace marovelle::InternetDate {

// The internet date-time form of the set and session documents: UTC, whole seconds, "Z".
QString text(const QDateTime& date);
// That form, or one with a numeric zone ("+02:00", "+0200"); fractional seconds are refused.
std::optional<QDateTime> parse(QStringView text);
// Cut to whole seconds, as a written and read-back date is.
QDateTime wholeSeconds(const QDateTime& date);

// For records of the coding layer: throws its error for anything but a date text.
QDateTime decode(const QJsonValue& v);
inline QJsonValue encode(const QDateTime& date) { return text(date); }

}  // namespace marovelle::InternetDate
