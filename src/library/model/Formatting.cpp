#include "library/model/Formatting.h"

#include "text/TextLookup.h"

#include <algorithm>
#include <cmath>

namespace marovelle {

namespace {

// Rounds the decimal digits `integer`.`fraction` to `digits` fraction digits, a tie to
// the even last digit. Works on the shortest decimal form of the value rather than its
// binary expansion, so 2.675 counts as the tie it reads as.
void roundHalfEven(QString& integer, QString& fraction, int digits) {
    if (fraction.size() <= digits) {
        fraction += QString(digits - fraction.size(), u'0');
        return;
    }
    const QStringView rest = QStringView(fraction).mid(digits);
    bool up = false;
    if (rest.front() > u'5') {
        up = true;
    } else if (rest.front() == u'5') {
        bool nonZeroAfter = false;
        for (QChar c : rest.mid(1))
            nonZeroAfter = nonZeroAfter || c != u'0';
        if (nonZeroAfter) {
            up = true;
        } else {
            const QChar last = digits > 0 ? fraction.at(digits - 1) : integer.back();
            up = (last.unicode() - u'0') % 2 == 1;
        }
    }
    fraction.truncate(digits);
    if (!up)
        return;
    QString all = integer + fraction;
    qsizetype i = all.size() - 1;
    for (; i >= 0; --i) {
        if (all[i] == u'9') {
            all[i] = u'0';
        } else {
            all[i] = QChar(all[i].unicode() + 1);
            break;
        }
    }
    if (i < 0)
        all.prepend(u'1');
    integer = all.left(all.size() - digits);
    fraction = all.right(digits);
}

}  // namespace

QString formatLocalizedNumber(int fractionDigits, double value, const QLocale& locale) {
    const int digits = std::max(fractionDigits, 0);
    QString text;
    if (!std::isfinite(value)) {
        text = locale.toString(value, 'f', digits);
    } else {
        const QString shortest = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
        const qsizetype point = shortest.indexOf(u'.');
        QString integer = point < 0 ? shortest : shortest.left(point);
        QString fraction = point < 0 ? QString() : shortest.mid(point + 1);
        roundHalfEven(integer, fraction, digits);
        text = integer;
        if (digits > 0)
            text += locale.decimalPoint() + fraction;
        // −0.0 shows as 0; a negative value that rounds to zero keeps its sign.
        if (value < 0)
            text.prepend(locale.negativeSign());
    }
    if (text.isEmpty())
        text = QString::asprintf("%.*f", digits, value);
    if (text.startsWith(u'-'))
        text.replace(0, 1, QChar(0x2212));
    return text;
}

QString formatLocalizedNumber(int fractionDigits, double value) {
    return formatLocalizedNumber(fractionDigits, value, AppLanguage::locale());
}

QString formatPlaytime(double seconds) {
    double rounded = std::round(seconds);
    // Callers pass finite, non-negative values; anything else must still return.
    if (!(rounded >= 0))
        rounded = 0;
    rounded = std::min(rounded, 1e15);
    const qint64 total = qint64(rounded);
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const qint64 secs = total % 60;
    if (hours == 0) {
        // Long lists format one per track: no argument parsing here.
        QString text = QString::number(total / 60);
        text.reserve(text.size() + 3);
        text += u':';
        text += QChar(u'0' + int(secs / 10));
        text += QChar(u'0' + int(secs % 10));
        return text;
    }
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

}  // namespace marovelle
