// Feeds arbitrary bytes to the reading of "library.json": the JSON parse, the parse cut
// into pieces for all cores, and the decoding of the library snapshot. Whatever decodes
// is written and read back to the same document.
#include "FuzzSupport.h"

#include <QJsonDocument>

#include "LibraryGenerator.h"
#include "library/model/JsonSplit.h"
#include "library/model/LibrarySnapshot.h"

using namespace marovelle;
using fuzz::check;

namespace {

fuzz::Seeds seeds() {
    bench::LibraryGenerator made(16);
    const QJsonObject small = made.snapshot(6, 3).toJson().toObject();
    return {{QStringLiteral("small.json"), compactJson(small)},
            {QStringLiteral("small-pretty.json"), QJsonDocument(small).toJson(QJsonDocument::Indented)},
            {QStringLiteral("large.json"), compactJson(made.snapshot(600, 20).toJson())},
            {QStringLiteral("minimal.json"), QByteArray(R"({"jobs":[],"playlists":[]})")}};
}

}  // namespace

MAROVELLE_FUZZ_APPLICATION_WITH_SEEDS(seeds)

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
