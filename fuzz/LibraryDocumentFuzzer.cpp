// Feeds arbitrary bytes to the reading of "library.json": the JSON parse, the parse cut
// into pieces for all cores, and the decoding of the library snapshot. Whatever decodes
// is written and read back to the same document.
#include "FuzzSupport.h"

#include "library/model/JsonSplit.h"
#include "library/model/LibrarySnapshot.h"

using namespace marovelle;
using fuzz::check;

MAROVELLE_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const auto value = parseJson(input);
    // Small limits, so that fuzzed documents are cut as a large library is.
    const coding::SplitLimits limits{.minDocumentBytes = 0, .minElements = 2, .minPieceElements = 1};
    const auto split = coding::splitParse(input, limits);
    if (!value) {
        check(!split);
        return 0;
    }
    if (split)
        check(*split == *value);

    const auto snapshot = decode<LibrarySnapshot>(*value);
    if (!snapshot)
        return 0;
    const QJsonValue written = snapshot->toJson();
    const QByteArray bytes = compactJson(written);
    if (const auto pieces = coding::splitWrite(written.toObject(), limits))
        check(*pieces == bytes);
    const auto again = decodeDocument<LibrarySnapshot>(bytes);
    check(again.has_value());
    check(again->toJson() == written);
    return 0;
}
