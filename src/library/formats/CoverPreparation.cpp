#include "library/formats/CoverPreparation.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include "text/TextLookup.h"

namespace marovelle::MP3Tags {

std::expected<QByteArray, TagEditFailure> prepareCover(const QByteArray& imageBytes, bool square) {
    const auto fail = [](const QString& message) { return std::unexpected(TagEditFailure{message}); };
    const QString invalid = localizedText(QStringLiteral("Bitte ein gültiges Bild bis 30 MB wählen."));
    if (imageBytes.size() > maximumCoverInput)
        return fail(invalid);

    QBuffer input;
    input.setData(imageBytes);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    // Applies the EXIF orientation, and decodes the full image rather than an embedded preview.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return fail(invalid);
    if (std::max(image.width(), image.height()) > maximumCoverSide) {
        image = image.scaled(maximumCoverSide, maximumCoverSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (image.isNull())
            return fail(invalid);
    }

    if (square) {
        const int side = std::min(image.width(), image.height());
        image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
        if (image.isNull())
            return fail(localizedText(QStringLiteral("Das Cover konnte nicht zugeschnitten werden.")));
    }

    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    if (!writer.canWrite())
        return fail(localizedText(QStringLiteral("Das Cover konnte nicht erstellt werden.")));
    writer.setQuality(90);
    if (!writer.write(image))
        return fail(localizedText(QStringLiteral("Das Cover konnte nicht gespeichert werden.")));
    return jpeg;
}

}  // namespace marovelle::MP3Tags
