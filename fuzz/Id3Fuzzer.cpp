// Feeds arbitrary bytes to the ID3 reader as the start of an MP3 file, and rebuilds the
// tag of every document it accepts.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "library/formats/Id3Tags.h"
#include "library/formats/TagWriter.h"

using namespace marovelle;

namespace {

QString scratchPath() {
    static const QString path = QStringLiteral("/dev/shm/marovelle-id3-fuzz-%1.mp3").arg(getpid());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile file(scratchPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const auto document = MP3Tags::read(scratchPath());
    if (!document)
        return 0;
    TrackTagValues edited = document->values;
    edited.title = QStringLiteral("Fuzz");
    (void)MP3Tags::buildTag(*document, edited, std::nullopt, false);
    return 0;
}
