#include "platform/process/ProcessDataCollector.h"

namespace marovelle {

void ProcessDataCollector::append(const QByteArray& chunk) {
    std::lock_guard guard(lock_);
    buffer_.append(chunk);
}

QByteArray ProcessDataCollector::buffer() const {
    std::lock_guard guard(lock_);
    return buffer_;
}

}  // namespace marovelle
