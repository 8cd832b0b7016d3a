// Feeds arbitrary bytes to the documents an add-in hands over: its manifest, a catalog, an
// import response, an authorisation answer, a progress file, a signature, and the list of
// installed add-ins. Every document that decodes is checked as the application checks it
// and written and read back to the same value.
#include "FuzzSupport.h"

#include <map>
#include <vector>

#include "library/addins/AddInAuthorization.h"
#include "library/addins/AddInCatalog.h"
#include "library/addins/AddInDownloadProgress.h"
#include "library/addins/AddInManifest.h"
#include "library/addins/AddInResponse.h"
#include "library/addins/AddInSignature.h"
#include "library/addins/InstalledAddIn.h"

using namespace marovelle;

namespace {

const AddInManifest& sampleManifest();

// One seed per document: its selector byte, then the document.
fuzz::Seeds seeds() {
    const QUuid request = QUuid::fromString(QStringLiteral("6F1C2C8E-0D7B-4D3A-9A51-3F0C2A1B9E77"));
    AddInCatalog catalog;
    catalog.requestID = request;
    catalog.title = QStringLiteral("Results");
    catalog.items = {{.sourceURL = QStringLiteral("https://example.com/a"), .title = QStringLiteral("A"),
                      .artist = QStringLiteral("B"), .duration = 180.5, .artworkURL = std::nullopt, .isAvailable = true}};
    AddInCatalog large = catalog;
    large.items.resize(20000, catalog.items.front());
    AddInResponse response;
    response.requestID = request;
    response.files = {{QStringLiteral("a.mp3"), QStringLiteral("https://example.com/a")}};
    const AddInAuthorization authorization{.requestID = request, .grant = QUuid::createUuid(), .error = std::nullopt};
    const AddInDownloadProgress progress{.requestID = request, .phase = QStringLiteral("download"), .fraction = 0.5,
                                         .downloaded = 1000, .total = 2000, .speed = 100, .eta = 10};
    AddInSignature signature;
    signature.publicKey = QByteArray(32, 'k');
    signature.signature = QByteArray(64, 's');
    InstalledAddIn installed;
    installed.id = sampleManifest().id;
    installed.folder = QStringLiteral("6F1C2C8E-0D7B-4D3A-9A51-3F0C2A1B9E77");
    installed.manifest = sampleManifest();
    const QJsonValue documents[] = {sampleManifest().toJson(), catalog.toJson(),   response.toJson(),
                                    authorization.toJson(),    progress.toJson(),  signature.toJson(),
                                    encode(std::vector<InstalledAddIn>{installed})};
    fuzz::Seeds out;
    char selector = 0;
    for (const QJsonValue& document : documents) {
        out.emplace_back(QStringLiteral("document-%1").arg(int(selector)), QByteArray(1, selector) + compactJson(document));
        ++selector;
    }
    out.emplace_back(QStringLiteral("document-large-catalog"), QByteArray(1, 1) + compactJson(large.toJson()));
    return out;
}

template <class T, class Check>
void exercise(const QByteArray& input, Check&& checkDecoded) {
    const auto document = decodeDocument<T>(input);
    if (!document)
        return;
    checkDecoded(*document);
    fuzz::checkJsonRoundTrip(*document);
}

const AddInManifest& sampleManifest() {
    static const AddInManifest manifest = [] {
        AddInManifest m;
        m.id = QStringLiteral("com.example.addin");
        m.name = QStringLiteral("Example");
        m.version = QStringLiteral("1.0");
        m.capabilities = {QString(addInCapability::discoverAudio), QString(addInCapability::importAudio)};
        m.sourceHosts = {QStringLiteral("example.com")};
        return m;
    }();
    return manifest;
}

}  // namespace

MAROVELLE_FUZZ_APPLICATION_WITH_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // First byte: which document; the rest is the document.
    const QByteArray input = fuzz::bytes(data + 1, size - 1);
    const auto ignore = [](const auto&) {};
    switch (data[0] % 7) {
    case 0:
        exercise<AddInManifest>(input, [](const AddInManifest& m) { (void)m.validate(); });
        break;
    case 1:
        exercise<AddInCatalog>(input, [](const AddInCatalog& c) {
            (void)c.validate(c.requestID, sampleManifest());
            (void)c.validate(QUuid(), sampleManifest());
        });
        break;
    case 2:
        // The files it names are checked against a folder that does not exist.
        exercise<AddInResponse>(input, [](const AddInResponse& r) {
            (void)r.acceptedFiles(QStringLiteral("/nonexistent/marovelle-fuzz"), r.requestID);
        });
        break;
    case 3:
        exercise<AddInAuthorization>(input, ignore);
        break;
    case 4:
        exercise<AddInDownloadProgress>(input, ignore);
        break;
    case 5:
        exercise<AddInSignature>(input, ignore);
        break;
    case 6:
        exercise<std::vector<InstalledAddIn>>(input, ignore);
        break;
    }
    return 0;
}
