// Feeds arbitrary bytes to the reading of a ".twf" analysis cache file. The audio file's
// identity is taken from the input's own header, so the fuzzer gets past that check.
// Whatever decodes is written and read back to the same bytes.
#include "FuzzSupport.h"

#include <cstring>

#include "audio/deck/AnalysisCache.h"

using namespace marovelle;
using fuzz::check;

MAROVELLE_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    AnalysisCache::FileIdentity identity;
    if (size >= 24) {
        std::memcpy(&identity.size, data + 8, sizeof identity.size);
        std::memcpy(&identity.modificationTime, data + 16, sizeof identity.modificationTime);
    }
    const auto entry = AnalysisCache::decode(input, identity);
    if (!entry)
        return 0;
    // Older versions lose what is never written; from then on the bytes stay the same.
    const QByteArray written = AnalysisCache::encode(*entry, identity);
    const auto again = AnalysisCache::decode(written, identity);
    check(again.has_value());
    check(AnalysisCache::encode(*again, identity) == written);
    return 0;
}
