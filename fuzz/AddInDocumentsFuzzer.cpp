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

MAROVELLE_FUZZ_APPLICATION

namespace {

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
