#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "library/formats/CoverPreparation.h"

namespace marovelle {
namespace {

const QString invalidMessage = QStringLiteral("Bitte ein gültiges Bild bis 30 MB wählen.");

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Red margins left of x = 200 and from x = 800 on, green between.
QImage banded(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(200, 0, 600, height, Qt::green);
    return image;
}

QImage decoded(const std::expected<QByteArray, TagEditFailure>& jpeg) {
    EXPECT_TRUE(jpeg.has_value());
    if (!jpeg)
        return {};
    EXPECT_TRUE(jpeg->startsWith("\xFF\xD8"));
    return QImage::fromData(*jpeg, "JPEG");
}

bool isGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60; }

TEST(CoverPreparation, SizesAndSquares) {
    const struct {
        QSize input;
        bool square;
        QSize output;
    } cases[] = {
        {{3000, 2000}, false, {1200, 800}}, {{3000, 2000}, true, {800, 800}}, {{2000, 3000}, false, {800, 1200}},
        {{1001, 600}, true, {600, 600}},    {{500, 500}, false, {500, 500}},  {{500, 500}, true, {500, 500}},
    };
    for (const auto& c : cases) {
        const QImage out = decoded(MP3Tags::prepareCover(encoded(banded(c.input.width(), c.input.height()), "PNG"),
                                                         c.square));
        EXPECT_EQ(out.size(), c.output) << c.input.width() << "x" << c.input.height() << " square " << c.square;
    }
    // 1001 x 600 as a square is cut from x = 200: only the green band is left.
    const QImage cut = decoded(MP3Tags::prepareCover(encoded(banded(1001, 600), "PNG"), true));
    EXPECT_TRUE(isGreen(cut.pixel(2, 300)));
    EXPECT_TRUE(isGreen(cut.pixel(597, 300)));
}

// A JPEG whose EXIF orientation says "turn 90 degrees clockwise to view".
QByteArray rotatedJpeg(int width, int height) {
    const QByteArray plain = encoded(banded(width, height), "JPEG");
    const QByteArray exif = QByteArray("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((exif.size() + 2) >> 8));
    segment.append(char((exif.size() + 2) & 0xFF));
    segment.append(exif);
    return plain.left(2) + segment + plain.mid(2);
}

TEST(CoverPreparation, OrientationIsAppliedBeforeTheSquare) {
    const QImage upright = decoded(MP3Tags::prepareCover(rotatedJpeg(1000, 400), false));
    EXPECT_EQ(upright.size(), QSize(400, 1000));
    const QImage square = decoded(MP3Tags::prepareCover(rotatedJpeg(1000, 400), true));
    EXPECT_EQ(square.size(), QSize(400, 400));
    // Upright, the bands run across; the middle square lies inside the green band.
    EXPECT_TRUE(isGreen(square.pixel(200, 5)));
    EXPECT_TRUE(isGreen(square.pixel(200, 394)));
}

TEST(CoverPreparation, RefusesWhatIsNoImageOrTooLarge) {
    for (const QByteArray& bytes : {QByteArray("just some text"), QByteArray(), QByteArray(31457281, '\xFF')}) {
        const auto cover = MP3Tags::prepareCover(bytes, false);
        ASSERT_FALSE(cover.has_value());
        EXPECT_EQ(cover.error().message, invalidMessage);
    }
}

}  // namespace
}  // namespace marovelle
