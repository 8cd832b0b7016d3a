// Feeds arbitrary bytes to the reading of a ".marovelleplaylist" file, through the file
// reader itself, and writes every document it accepts back: the written file must read
// as the same document.
#include "FuzzSupport.h"

#include <QFile>

#include <unistd.h>

#include "library/addins/PlaylistExchangeFile.h"

using namespace marovelle;
using fuzz::check;

namespace {

fuzz::Seeds seeds() {
    fuzz::Seeds out;
    for (const int tracks : {1, 3, 2000}) {
        PlaylistExchange document;
        document.name = QStringLiteral("Set %1 – Ä").arg(tracks);
        for (int i = 0; i < tracks; ++i) {
            PlaylistExchange::Track track;
            track.id = QString::number(i, 16).rightJustified(64, u'0');
            track.title = QStringLiteral("Title \"%1\"").arg(i);
            track.artist = QStringLiteral("Artist");
            if (i % 2)
                track.sourceURL = QStringLiteral("https://example.com/track/%1").arg(i);
            document.tracks.push_back(std::move(track));
        }
        if (const auto bytes = document.encoded())
            out.emplace_back(QStringLiteral("tracks-%1.marovelleplaylist").arg(tracks), *bytes);
    }
    return out;
}

QString scratchPath(const char* name) {
    return QStringLiteral("/dev/shm/marovelle-exchange-fuzz-%1-%2.marovelleplaylist").arg(getpid()).arg(QLatin1StringView(name));
}

}  // namespace

MAROVELLE_FUZZ_APPLICATION_WITH_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString input = scratchPath("in");
    static const QString output = scratchPath("out");
    {
        QFile file(input);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const auto document = PlaylistExchangeFile::read(input);
    if (!document)
        return 0;
    check(document->validate().has_value());
    // A valid document encodes; only the encoded size limit may refuse it.
    if (!PlaylistExchangeFile::write(*document, output))
        return 0;
    const auto again = PlaylistExchangeFile::read(output);
    check(again.has_value());
    check(*again == *document);
    return 0;
}
