// Feeds arbitrary bytes to the ID3 reader as the start of an MP3 file, and rebuilds the
// tag of every document it accepts the way the tag editor saves: the new tag with the
// file's audio behind it must read back with exactly the values written.
#include "FuzzSupport.h"

#include <QBuffer>
#include <QFile>

#include <unistd.h>

#include "library/formats/Id3Tags.h"
#include "library/formats/TagWriter.h"

using namespace marovelle;
using fuzz::check;

MAROVELLE_FUZZ_APPLICATION

namespace {

QString scratchPath(const char* name) {
    return QStringLiteral("/dev/shm/marovelle-id3-fuzz-%1-%2.mp3").arg(getpid()).arg(QLatin1StringView(name));
}

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(bytes) == bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString input = scratchPath("in");
    static const QString output = scratchPath("out");
    const QByteArray file = fuzz::bytes(data, size);
    write(input, file);
    const auto document = MP3Tags::read(input);
    if (!document)
        return 0;
    TrackTagValues edited = document->values;
    edited.title = QStringLiteral("Fuzz");
    edited.bpm.replace(u',', u'.');
    if (edited.validate())
        return 0;  // the editor refuses to save these values
    const auto tag = MP3Tags::buildTag(*document, edited, std::nullopt, false);
    if (!tag)
        return 0;
    // The audio as the save copies it: without the old tag and the ID3v1 blocks.
    QBuffer buffer;
    buffer.setData(file);
    check(buffer.open(QIODevice::ReadOnly));
    const qint64 audioEnd = MP3Tags::audioEnd(buffer, file.size());
    if (audioEnd <= document->audioOffset)
        return 0;
    write(output, *tag + file.sliced(document->audioOffset, audioEnd - document->audioOffset));
    const auto again = MP3Tags::read(output);
    check(again.has_value());
    check(again->values == edited);
    check(again->cover == document->cover);
    return 0;
}
