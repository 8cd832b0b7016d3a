#pragma once

#include <QString>

#include <expected>

#include "library/addins/AddInFailure.h"

namespace marovelle {

// The SHA-256 of everything inside an add-in bundle folder (every name, kind, permission
// set, size and byte), as 64 lower-case hexadecimal digits. A bundle that holds anything
// but plain files and folders, reaches outside itself, has more than 10,000 entries or
// more than 256 MiB of data gets none. Reads only; slow, so never on the main thread.
std::expected<QString, AddInFailure> bundleFingerprint(const QString& bundlePath);

namespace bundleLimits {
inline constexpr qsizetype maxEntries = 10000;
inline constexpr qint64 maxTotalBytes = 268435456;
inline constexpr qint64 chunkBytes = 1048576;
}  // namespace bundleLimits

}  // namespace marovelle
