#include "library/model/Date.h"

#include <cmath>

namespace marovelle {

Date Date::now() {
    return fromDateTime(QDateTime::currentDateTimeUtc());
}

Date Date::fromDateTime(const QDateTime& dt) {
    return fromUnixSeconds(double(dt.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Date::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(unixSeconds() * 1000.0)), Qt::UTC);
}

}  // namespace marovelle
