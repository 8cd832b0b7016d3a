#include "library/formats/TagWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include "text/TextLookup.h"
#include "platform/files/FileSystem.h"

namespace marovelle::MP3Tags {

namespace {

constexpr qint64 pieceSize = 1048576;

TagEditFailure failure(const QString& message) { return TagEditFailure{message}; }
TagEditFailure systemFailure(const std::error_code& ec) {
    return TagEditFailure{QString::fromLocal8Bit(ec.message())};
}

std::filesystem::path fsPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

QString upperUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Runs its action when the scope ends, unless dismissed.
class Cleanup {
public:
    explicit Cleanup(std::function<void()> action) : action_(std::move(action)) {}
    ~Cleanup() {
        if (action_)
            action_();
    }
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;

private:
    std::function<void()> action_;
};

QByteArray commentPayload(const QString& comment, quint8 version) {
    const QByteArray encoded = encodeText(comment, version);
    QByteArray payload(1, encoded[0]);
    payload.append("eng");
    if (version == 4)
        payload.append('\0');
    else
        payload.append("\xFF\xFE\0\0", 4);
    payload.append(QByteArrayView(encoded).sliced(1));
    return payload;
}

QByteArray picturePayload(const QByteArray& image) {
    QByteArray payload(1, '\0');
    payload.append("image/jpeg");
    payload.append('\0');
    payload.append('\3');
    payload.append('\0');
    payload.append(image);
    return payload;
}

std::expected<void, TagEditFailure> writeAll(QFile& file, QByteArrayView bytes) {
    if (file.write(bytes.constData(), bytes.size()) != bytes.size())
        return std::unexpected(failure(file.errorString()));
    return {};
}

// Copies the audio between `offset` and `end` in pieces, never holding it whole.
std::expected<void, TagEditFailure> copyAudio(QFile& from, QFile& to, qint64 offset, qint64 end) {
    if (!from.seek(offset))
        return std::unexpected(failure(from.errorString()));
    QByteArray piece(pieceSize, Qt::Uninitialized);
    qint64 left = end - offset;
    while (left > 0) {
        const qint64 n = from.read(piece.data(), std::min(left, pieceSize));
        if (n < 0)
            return std::unexpected(failure(from.errorString()));
        if (n == 0)
            return std::unexpected(
                failure(localizedText(QStringLiteral("Die Audiodatei konnte nicht vollständig gelesen werden."))));
        if (auto ok = writeAll(to, QByteArrayView(piece.constData(), n)); !ok)
            return ok;
        left -= n;
    }
    return {};
}

}  // namespace

void setTextFrame(const QString& id, const QString& text, quint8 version, QList<Frame>& frames) {
    frames.removeIf([&](const Frame& f) { return f.id == id; });
    if (!text.isEmpty())
        frames.append(Frame{.id = id, .flags = QByteArray(2, '\0'), .payload = encodeText(text, version)});
}

QByteArray encodeSize(quint32 value, bool synchsafe) {
    QByteArray out(4, '\0');
    const int bits = synchsafe ? 7 : 8;
    const quint32 mask = synchsafe ? 0x7F : 0xFF;
    for (int i = 3; i >= 0; --i) {
        out[i] = char(value & mask);
        value >>= bits;
    }
    return out;
}

std::expected<QByteArray, TagEditFailure> buildTag(const Document& document, const TrackTagValues& values,
                                                   const std::optional<QByteArray>& newCover, bool replaceCover) {
    const quint8 version = document.version;
    QList<Frame> frames = document.frames;
    for (const TextFrameField& row : textFrameFields) {
        if (values.*row.field != document.values.*row.field)
            setTextFrame(QString::fromLatin1(row.id), values.*row.field, version, frames);
    }
    if (values.year != document.values.year)
        setTextFrame(version == 4 ? QStringLiteral("TDRC") : QStringLiteral("TYER"), values.year, version, frames);
    if (values.comment != document.values.comment) {
        // Described comments belong to other programs and stay.
        frames.removeIf([](const Frame& f) { return f.id == u"COMM" && decodeComment(f.payload).has_value(); });
        if (!values.comment.isEmpty())
            frames.append(Frame{.id = QStringLiteral("COMM"), .flags = QByteArray(2, '\0'),
                                .payload = commentPayload(values.comment, version)});
    }
    if (replaceCover) {
        frames.removeIf([](const Frame& f) { return f.id == u"APIC"; });
        if (newCover)
            frames.append(Frame{.id = QStringLiteral("APIC"), .flags = QByteArray(2, '\0'),
                                .payload = picturePayload(*newCover)});
    }

    qint64 framesSize = 0;
    for (const Frame& f : frames)
        framesSize += 10 + f.payload.size();
    if (framesSize + tagPadding > maximumTagSize)
        return std::unexpected(failure(localizedText(QStringLiteral("Tags und Cover sind zusammen zu groß."))));

    QByteArray tag;
    tag.reserve(10 + framesSize + tagPadding);
    tag.append("ID3");
    tag.append(char(version));
    tag.append('\0');
    tag.append('\0');
    tag.append(encodeSize(quint32(framesSize + tagPadding), true));
    for (const Frame& f : frames) {
        tag.append(f.id.toLatin1());
        tag.append(encodeSize(quint32(f.payload.size()), version == 4));
        tag.append(f.flags);
        tag.append(f.payload);
    }
    tag.append(QByteArray(tagPadding, '\0'));
    return tag;
}

qint64 audioEnd(QIODevice& file, qint64 size) {
    qint64 end = size;
    while (end >= 128 && file.seek(end - 128) && file.read(3) == "TAG")
        end -= 128;
    return end;
}

std::expected<Saved, TagEditFailure> save(const Document& document, const TrackTagValues& values,
                                          const std::optional<QByteArray>& newCover, bool replaceCover,
                                          const QString& path, const QUuid& trackID, const QString& dataFolder) {
    TrackTagValues normalized = values;
    normalized.bpm.replace(u',', u'.');
    if (const auto message = normalized.validate())
        return std::unexpected(failure(*message));

    const auto changedSinceOpening = [&]() -> std::expected<bool, TagEditFailure> {
        auto now = fingerprint(path);
        if (!now)
            return std::unexpected(now.error());
        return *now != document.fingerprint;
    };
    if (auto changed = changedSinceOpening(); !changed)
        return std::unexpected(changed.error());
    else if (*changed)
        return std::unexpected(failure(
            localizedText(QStringLiteral("Die Datei wurde seit dem Öffnen verändert. Bitte den Editor neu öffnen."))));

    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(fsPath(path), ec);
    if (ec)
        return std::unexpected(systemFailure(ec));
    if (status.type() != std::filesystem::file_type::regular)
        return std::unexpected(
            failure(localizedText(QStringLiteral("Bitte eine reguläre MP3-Datei bearbeiten, keinen Dateiverweis."))));
    const auto fileSize = std::filesystem::file_size(fsPath(path), ec);
    const qint64 size = ec ? -1 : qint64(fileSize);  // -1: the system gave no size

    const QString tempPath =
        QFileInfo(path).dir().filePath(QStringLiteral(".marovelle-tags-%1.mp3").arg(upperUuid()));
    const Cleanup removeTemp([&] { QFile::remove(tempPath); });

    auto tag = buildTag(document, normalized, newCover, replaceCover);
    if (!tag)
        return std::unexpected(tag.error());
    {
        QFile temp(tempPath);
        if (!temp.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return std::unexpected(failure(temp.errorString()));
        if (auto ok = writeAll(temp, *tag); !ok)
            return std::unexpected(ok.error());
        QFile mp3(path);
        if (!mp3.open(QIODevice::ReadOnly))
            return std::unexpected(failure(mp3.errorString()));

        const QString noAudio = localizedText(QStringLiteral("Die Datei enthält keine Audiodaten."));
        if (size < 0)
            return std::unexpected(failure(noAudio));
        const qint64 audioEnd = MP3Tags::audioEnd(mp3, size);
        if (audioEnd <= document.audioOffset)
            return std::unexpected(failure(noAudio));
        if (auto ok = copyAudio(mp3, temp, document.audioOffset, audioEnd); !ok)
            return std::unexpected(ok.error());
        if (!FileSystem::flushToDisk(temp))
            return std::unexpected(failure(temp.errorString()));
    }

    auto written = read(tempPath);
    if (!written)
        return std::unexpected(written.error());
    const std::optional<QByteArray> expectedCover = replaceCover ? newCover : document.cover;
    if (!(written->values == normalized) || written->cover != expectedCover)
        return std::unexpected(failure(
            localizedText(QStringLiteral("Die gespeicherten Tags konnten nicht vollständig bestätigt werden."))));

    // From here on this save's copies go again unless it succeeds.
    QString backupPath;
    QString coverPath;
    bool succeeded = false;
    const Cleanup removeCopies([&] {
        if (succeeded)
            return;
        if (!backupPath.isEmpty())
            QFile::remove(backupPath);
        if (!coverPath.isEmpty())
            QFile::remove(coverPath);
    });

    const QString backupFolder =
        QDir(dataFolder).filePath(QStringLiteral("TagBackups/") + trackID.toString(QUuid::WithoutBraces).toUpper());
    if (std::filesystem::create_directories(fsPath(backupFolder), ec); ec)
        return std::unexpected(systemFailure(ec));
    {
        const QString target = QDir(backupFolder).filePath(upperUuid() + u'-' + QFileInfo(path).fileName());
        QFile source(path);
        if (!source.copy(target))
            return std::unexpected(failure(source.errorString()));
        backupPath = target;
    }

    if (written->cover) {
        const QString coverFolder = QDir(dataFolder).filePath(QStringLiteral("Cover"));
        if (std::filesystem::create_directories(fsPath(coverFolder), ec); ec)
            return std::unexpected(systemFailure(ec));
        const QString target = QDir(coverFolder).filePath(QStringLiteral("tags-%1.jpg").arg(upperUuid()));
        QSaveFile cover(target);
        if (!cover.open(QIODevice::WriteOnly))
            return std::unexpected(failure(cover.errorString()));
        cover.write(*written->cover);
        if (!cover.commit())
            return std::unexpected(failure(cover.errorString()));
        coverPath = target;
    }

    const QString changedWhileSaving =
        localizedText(QStringLiteral("Die Datei wurde während des Speicherns verändert. Bitte den Editor neu öffnen."));
    for (const QString& copy : {path, backupPath}) {
        auto now = fingerprint(copy);
        if (!now)
            return std::unexpected(now.error());
        if (*now != document.fingerprint)
            return std::unexpected(failure(changedWhileSaving));
    }

    std::filesystem::permissions(fsPath(tempPath), status.permissions(), std::filesystem::perm_options::replace, ec);
    if (ec)
        return std::unexpected(systemFailure(ec));
    std::filesystem::rename(fsPath(tempPath), fsPath(path), ec);
    if (ec)
        return std::unexpected(systemFailure(ec));

    succeeded = true;
    return Saved{.values = written->values,
                 .coverURL = coverPath.isEmpty() ? std::nullopt : std::optional<QString>(coverPath),
                 .backup = backupPath};
}

}  // namespace marovelle::MP3Tags
