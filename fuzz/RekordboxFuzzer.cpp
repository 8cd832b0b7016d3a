// Feeds arbitrary bytes to the rekordbox collection reader, the way a chosen XML file
// reaches it, and converts every track it accepts into our DJ preparation.
#include <QByteArray>
#include <QCoreApplication>
#include <QXmlStreamReader>

#include <cstdint>

#include "library/formats/RekordboxConversion.h"
#include "library/formats/RekordboxLibrary.h"

using namespace marovelle;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QXmlStreamReader xml(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    const auto library = RekordboxLibrary::read(xml);
    if (!library)
        return 0;
    for (const auto& track : library->tracks) {
        (void)track.djMemory(0.0);
        (void)track.djMemory(0.026);
    }
    return 0;
}
