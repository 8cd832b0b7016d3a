#include "audio/sets/InternetDate.h"

#include <QRegularExpression>

#include "library/model/Coding.h"

namespace marovelle::InternetDate {

QString text(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> parse(QStringView text) {
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(Z|([+-])(\d{2}):?(\d{2}))$)"));
    const auto m = form.match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (m.captured(7) != u"Z") {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (m.captured(8) == u"-" ? -1 : 1);
    }
    return QDateTime(day, time, Qt::OffsetFromUTC, offset).toUTC();
}

QDateTime wholeSeconds(const QDateTime& date) {
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);
}

QDateTime decode(const QJsonValue& v) {
    if (!v.isString())
        coding::fail(CodingError::Kind::typeMismatch,
                     QStringLiteral("Expected to decode String but found %1 instead.").arg(coding::jsonTypeName(v)));
    const auto date = parse(v.toString());
    if (!date)
        coding::fail(CodingError::Kind::dataCorrupted, QStringLiteral("Expected date string to be ISO8601-formatted."));
    return *date;
}

}  // namespace marovelle::InternetDate
