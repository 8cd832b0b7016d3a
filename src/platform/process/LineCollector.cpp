#include "platform/process/LineCollector.h"

namespace marovelle {

void LineCollector::append(const QString& line) {
    std::lock_guard guard(lock_);
    lines_.append(line + u'\n');
}

QString LineCollector::text() const {
    std::lock_guard guard(lock_);
    return lines_.join(QString());
}

}  // namespace marovelle
