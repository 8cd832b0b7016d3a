#include "library/playlists/PlaylistFolderExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cmath>

#include "text/TextLookup.h"
#include "platform/crypto/Sha256.h"
#include "platform/files/FileSystem.h"

namespace marovelle::PlaylistFolderExport {

namespace {

constexpr qint64 pieceSize = 1'048'576;
constexpr qsizetype nameByteLimit = 80;
constexpr qint64 stemBytesPerFrame = 32;  // four stereo float stems
constexpr qint64 stemHeaderBytes = 224;   // four headers of 56 bytes

bool isCancelled(const Cancelled& cancelled) {
    return cancelled && cancelled();
}

Error changedSource() {
    return Error::withMessage(localizedText(QStringLiteral(
        "Eine Quelldatei wurde während des Exports verändert. Öffne den Export erneut; deine Originale bleiben unverändert.")));
}

Error noFiles() {
    return Error::withMessage(localizedText(QStringLiteral("Die Playlists enthalten keine Dateien.")));
}

bool isUnsafeScalar(char32_t c) {
    switch (c) {
    case U'/': case U'\\': case U'<': case U'>': case U':': case U'"': case U'|': case U'?': case U'*':
        return true;
    default: {
        const QChar::Category category = QChar::category(c);
        return category == QChar::Other_Control || category == QChar::Other_Format;
    }
    }
}

bool isTrimmed(QChar c) {
    const char16_t u = c.unicode();
    if (u == u'.' || (u >= 0x0A && u <= 0x0D) || u == 0x85)
        return true;
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

QString withoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

QString extensionOf(const QString& path) {
    return QFileInfo(path).suffix();
}

Outcome<void> writeAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(Error::fileError(file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        return std::unexpected(Error::fileError(file.errorString()));
    return {};
}

Outcome<void> makePath(const QString& path) {
    if (!QDir().mkpath(path))
        return std::unexpected(Error::fileError(
            localizedText(QStringLiteral("Der Ordner „{0}“ ließ sich nicht anlegen."), {QFileInfo(path).fileName()})));
    return {};
}

QString extinfSeconds(std::optional<double> duration) {
    if (!duration || !std::isfinite(*duration) || *duration < 0 || *duration >= 2147483647.0)
        return QStringLiteral("-1");
    return QString::number(std::llround(*duration));
}

QString label(const Item& item) {
    QStringList parts;
    if (!item.artist.isEmpty())
        parts << item.artist;
    if (!item.title.isEmpty())
        parts << item.title;
    return lineText(parts.join(QStringLiteral(" - ")));
}

// Everything after the temporary folder exists; the caller removes it on failure.
Outcome<Receipt> writeInto(const QString& temporary, const std::vector<List>& lists, bool includeStems,
                           const ProgressCallback& progress, const Options& options) {
    const int total = itemCount(lists);
    int completed = 0;
    Receipt receipt;
    for (size_t n = 0; n < lists.size(); ++n) {
        const List& list = lists[n];
        if (isCancelled(options.cancelled))
            return std::unexpected(Error::cancellation());
        const QString folderName = lists.size() == 1
                                       ? QStringLiteral(".")
                                       : QString::asprintf("%02d - ", int(n + 1)) + safeFileName(list.name);
        const QDir folder(lists.size() == 1 ? temporary : QDir(temporary).filePath(folderName));
        if (auto made = makePath(folder.filePath(QStringLiteral("Music"))); !made)
            return std::unexpected(made.error());

        QString text = QStringLiteral("#EXTM3U\n#PLAYLIST:") + lineText(list.name) + u'\n';
        Receipt::Playlist entry{list.name, folderName, list.missing, {}};
        for (const Item& item : list.items) {
            if (isCancelled(options.cancelled))
                return std::unexpected(Error::cancellation());
            if (progress)
                progress(completed, total, item.title);
            const auto before = fileStamp(item.source);
            if (!before)
                return std::unexpected(before.error());
            if (before->bytes != item.bytes || before->modified != item.modified)
                return std::unexpected(changedSource());
            const QString copyPath = QStringLiteral("Music/") + item.name;
            const auto hash = copyVerified(item.source, folder.filePath(copyPath), options.cancelled);
            if (!hash)
                return std::unexpected(hash.error());
            const auto after = fileStamp(item.source);
            if (!after)
                return std::unexpected(after.error());
            if (*after != *before)
                return std::unexpected(changedSource());

            Receipt::Track track{item.position, item.title, item.artist, {{copyPath, before->bytes, *hash}}};
            if (includeStems && item.stems && options.stems.exportStems) {
                const QString stemFolder = QStringLiteral("Stems/") + withoutExtension(item.name);
                if (auto made = makePath(folder.filePath(QStringLiteral("Stems"))); !made)
                    return std::unexpected(made.error());
                const auto outputs = options.stems.exportStems(*item.stems, folder.filePath(stemFolder), options.cancelled);
                if (!outputs)
                    return std::unexpected(outputs.error());
                for (const StemOutput& output : *outputs) {
                    const auto stamp = fileStamp(output.path);
                    if (!stamp)
                        return std::unexpected(stamp.error());
                    const auto stored = sha256Hex(output.path, options.cancelled);
                    if (!stored)
                        return std::unexpected(stored.error());
                    if (*stored != output.sha256)
                        return std::unexpected(Error::fileError(Error::writeUnknown));
                    track.files.push_back(
                        {stemFolder + u'/' + QFileInfo(output.path).fileName(), stamp->bytes, output.sha256});
                }
            }
            text += QStringLiteral("#EXTINF:") + extinfSeconds(item.duration) + u',' + label(item) + u'\n' + copyPath +
                    u'\n';
            entry.tracks.push_back(std::move(track));
            ++completed;
            if (progress)
                progress(completed, total, item.title);
        }
        if (auto written = writeAtomically(folder.filePath(QStringLiteral("Playlist.m3u8")), text.toUtf8()); !written)
            return std::unexpected(written.error());
        receipt.playlists.push_back(std::move(entry));
    }
    receipt.createdAt = Date::now();
    if (auto written = writeAtomically(QDir(temporary).filePath(QStringLiteral("Export.json")), receipt.document());
        !written)
        return std::unexpected(written.error());
    if (isCancelled(options.cancelled))
        return std::unexpected(Error::cancellation());
    return receipt;
}

bool occupied(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

Error Error::fileError(Code code) {
    switch (code) {
    case readCorruptFile:
        return {file, localizedText(QStringLiteral("Die Datei konnte nicht gelesen werden, da sie beschädigt ist.")), code};
    case writeInvalidFileName:
        return {file, localizedText(QStringLiteral("Der Dateiname ist ungültig.")), code};
    case writeUnknown:
    case none:
        break;
    }
    return {file, localizedText(QStringLiteral("Die Datei konnte nicht gesichert werden.")), writeUnknown};
}

Error Error::cancellation() {
    return {cancelled, localizedText(QStringLiteral("Abgebrochen")), none};
}

const QSet<QString>& audioExtensions() {
    static const QSet<QString> set{QStringLiteral("mp3"), QStringLiteral("m4a"),  QStringLiteral("wav"),
                                   QStringLiteral("aif"), QStringLiteral("aiff"), QStringLiteral("flac"),
                                   QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("aac")};
    return set;
}

QString lineText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            out.append(u' ');
        else
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

QString safeFileName(const QString& text) {
    QString replaced;
    for (const char32_t c : text.normalized(QString::NormalizationForm_C).toUcs4()) {
        if (isUnsafeScalar(c))
            replaced.append(u'_');
        else
            replaced.append(QString::fromUcs4(&c, 1));
    }
    // Whole characters only, at most 80 bytes of UTF-8.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, replaced);
    qsizetype end = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (replaced.left(next).toUtf8().size() > nameByteLimit)
            break;
        end = next;
    }
    QString name = replaced.left(end);
    qsizetype start = 0;
    qsizetype stop = name.size();
    while (start < stop && isTrimmed(name[start]))
        ++start;
    while (stop > start && isTrimmed(name[stop - 1]))
        --stop;
    name = name.mid(start, stop - start);
    if (name.isEmpty())
        return QStringLiteral("Playlist");
    const QStringList parts = name.split(u'.', Qt::SkipEmptyParts);
    const QString stem = parts.isEmpty() ? QString() : parts.first().toUpper();
    static const QRegularExpression device(QStringLiteral("^(COM|LPT)[0-9]$"));
    if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL" || device.match(stem).hasMatch())
        name.prepend(u'_');
    return name;
}

Outcome<FileStamp> fileStamp(const QString& path) {
    const QFileInfo info(path);  // fresh: nothing cached from earlier reads
    if (!info.exists() && !info.isSymLink())
        return std::unexpected(Error::fileError(
            localizedText(QStringLiteral("Die Datei „{0}“ ist nicht vorhanden."), {info.fileName()})));
    const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
    if (info.isSymLink() || !info.isFile() || info.size() < 1 || !modified.isValid())
        return std::unexpected(Error::fileError(Error::readCorruptFile));
    return FileStamp{info.size(), Date::fromDateTime(modified)};
}

Outcome<QString> sha256Hex(const QString& path, const Cancelled& cancelled) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(Error::fileError(file.errorString()));
    if (isCancelled(cancelled))
        return std::unexpected(Error::cancellation());
    Sha256 hash;
    for (;;) {
        const QByteArray piece = file.read(pieceSize);
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return std::unexpected(Error::fileError(file.errorString()));
            break;
        }
        hash.update(piece);
        if (isCancelled(cancelled))
            return std::unexpected(Error::cancellation());
    }
    const auto hex = hash.finalizeHex();
    if (!hex)
        return std::unexpected(Error::fileError(Sha256::description(hex.error())));
    return *hex;
}

Outcome<QString> copyVerified(const QString& source, const QString& destination, const Cancelled& cancelled) {
    QFile out(destination);
    // Never over anything that is there already.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::unexpected(Error::fileError(out.errorString()));
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return std::unexpected(Error::fileError(in.errorString()));
    Sha256 hash;
    if (isCancelled(cancelled))
        return std::unexpected(Error::cancellation());
    for (;;) {
        const QByteArray piece = in.read(pieceSize);
        if (piece.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return std::unexpected(Error::fileError(in.errorString()));
            break;
        }
        if (out.write(piece) != piece.size())
            return std::unexpected(Error::fileError(out.errorString()));
        hash.update(piece);
        if (isCancelled(cancelled))
            return std::unexpected(Error::cancellation());
    }
    if (!FileSystem::flushToDisk(out))
        return std::unexpected(Error::fileError(out.errorString()));
    out.close();
    in.close();
    const auto written = hash.finalizeHex();
    if (!written)
        return std::unexpected(Error::fileError(Sha256::description(written.error())));
    const auto stored = sha256Hex(destination, cancelled);
    if (!stored)
        return std::unexpected(stored.error());
    if (*stored != *written)
        return std::unexpected(Error::fileError(Error::writeUnknown));
    return *written;
}

Outcome<List> makeList(const Input& input, const StemServices& stems, const Cancelled& cancelled) {
    List list{input.name, {}, input.unresolved};
    for (size_t i = 0; i < input.tracks.size(); ++i) {
        if (isCancelled(cancelled))
            return std::unexpected(Error::cancellation());
        const Job& track = input.tracks[i];
        std::optional<FileStamp> stamp;
        QString extension;
        if (track.state.kind == Job::State::done && track.outputPath && QDir::isAbsolutePath(*track.outputPath)) {
            extension = extensionOf(*track.outputPath).toLower();
            if (audioExtensions().contains(extension)) {
                if (auto s = fileStamp(*track.outputPath))
                    stamp = *s;
            }
        }
        if (!stamp) {
            list.missing.push_back(track.title);
            continue;
        }
        const QString& source = *track.outputPath;
        const qint64 position = qint64(i) + 1;
        Item item;
        item.position = position;
        item.title = track.title;
        item.artist = track.displayArtist().value_or(QString());
        item.duration = track.duration;
        item.source = source;
        item.bytes = stamp->bytes;
        item.modified = stamp->modified;
        item.name = QString::asprintf("%03lld - ", static_cast<long long>(position)) +
                    safeFileName(withoutExtension(QFileInfo(source).fileName())) +
                    u'.' + extension;
        if (stems.cachedSource)
            item.stems = stems.cachedSource(source);
        list.items.push_back(std::move(item));
    }
    return list;
}

Outcome<std::vector<List>> makePlan(const std::vector<Input>& inputs, const StemServices& stems,
                                    const Cancelled& cancelled) {
    std::vector<List> lists;
    for (const Input& input : inputs) {
        auto list = makeList(input, stems, cancelled);
        if (!list)
            return std::unexpected(list.error());
        lists.push_back(std::move(*list));
    }
    return lists;
}

int itemCount(const std::vector<List>& lists) {
    int n = 0;
    for (const List& l : lists)
        n += int(l.items.size());
    return n;
}

int missingCount(const std::vector<List>& lists) {
    int n = 0;
    for (const List& l : lists)
        n += int(l.missing.size());
    return n;
}

int stemItemCount(const std::vector<List>& lists) {
    int n = 0;
    for (const List& l : lists) {
        for (const Item& item : l.items)
            n += item.stems ? 1 : 0;
    }
    return n;
}

qint64 estimatedBytes(bool includeStems, const std::vector<List>& lists) {
    qint64 total = 0;
    for (const List& l : lists) {
        for (const Item& item : l.items) {
            total += item.bytes;
            if (includeStems && item.stems)
                total += stemBytesPerFrame * item.stems->frames + stemHeaderBytes;
        }
    }
    return total;
}

Outcome<QString> exportLists(const std::vector<List>& lists, const QString& destination, bool includeStems,
                             const ProgressCallback& progress, const Options& options) {
    if (destination.isEmpty() || !QDir::isAbsolutePath(destination) || itemCount(lists) == 0)
        return std::unexpected(noFiles());
    if (!QFileInfo(destination).isDir())
        return std::unexpected(Error::fileError(Error::writeInvalidFileName));

    std::optional<qint64> free;
    if (options.freeSpace) {
        free = options.freeSpace(destination);
    } else {
        const QStorageInfo volume(destination);
        if (volume.isValid() && volume.isReady())
            free = volume.bytesAvailable();
    }
    if (free && *free < estimatedBytes(includeStems, lists) + freeSpaceMargin)
        return std::unexpected(Error::withMessage(localizedText(QStringLiteral(
            "Auf dem Ziel ist nicht genug freier Speicher. Wähle einen anderen Ordner oder exportiere ohne Stems."))));

    const QDir root(destination);
    const QString temporaryName =
        QStringLiteral(".marovelle-export-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!root.mkdir(temporaryName))
        return std::unexpected(Error::fileError(
            localizedText(QStringLiteral("Der Ordner „{0}“ ließ sich nicht anlegen."), {temporaryName})));
    const QString temporary = root.filePath(temporaryName);
    const auto fail = [&](const Error& error) -> Outcome<QString> {
        QDir(temporary).removeRecursively();
        return std::unexpected(error);
    };

    const auto written = writeInto(temporary, lists, includeStems, progress, options);
    if (!written)
        return fail(written.error());

    const QString base = lists.size() == 1 ? safeFileName(lists.front().name) : QStringLiteral("Marovelle Playlists");
    QString candidate = base;
    for (int k = 2; occupied(root.filePath(candidate)); ++k)
        candidate = base + u' ' + QString::number(k);
    const QString target = root.filePath(candidate);
    if (!QFile::rename(temporary, target))
        return fail(Error::fileError(localizedText(QStringLiteral("Der Ordner „{0}“ ließ sich nicht anlegen."), {candidate})));
    return target;
}

}  // namespace marovelle::PlaylistFolderExport
