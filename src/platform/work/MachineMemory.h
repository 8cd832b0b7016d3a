#pragma once

#include <QtGlobal>

namespace marovelle {

// The machine's physical memory in bytes; 0 when the system does not say.
quint64 physicalMemoryBytes();

}  // namespace marovelle
