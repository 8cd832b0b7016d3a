#pragma once

#include <QLocale>
#include <QString>

namespace marovelle {

// Number in the interface language: fixed fraction digits, no grouping, a tie to the
// even last digit, a leading minus written as U+2212. No "+" is ever added.
QString formatLocalizedNumber(int fractionDigits, double value);
// The same in an explicit locale.
QString formatLocalizedNumber(int fractionDigits, double value, const QLocale& locale);

// Play time "m:ss", from one hour on "h:mm:ss"; plain ASCII digits in every language.
QString formatPlaytime(double seconds);

}  // namespace marovelle
