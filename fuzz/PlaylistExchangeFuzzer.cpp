// Feeds arbitrary bytes to the reading of a ".marovelleplaylist" file, through the file
// reader itself, and writes every document it accepts back: the written file must read
// as the same document.
#include "FuzzSupport.h"

#include <QFile>

#include <unistd.h>

#include "library/addins/PlaylistExchangeFile.h"

using namespace marovelle;
using fuzz::check;

MAROVELLE_FUZZ_APPLICATION

namespace {

QString scratchPath(const char* name) {
    return QStringLiteral("/dev/shm/marovelle-exchange-fuzz-%1-%2.marovelleplaylist").arg(getpid()).arg(QLatin1StringView(name));
}

}  // namespace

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
