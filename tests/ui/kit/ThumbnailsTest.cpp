#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/work/BackgroundWork.h"
#include "support/TestSupport.h"
#include "ui/kit/ArtworkCache.h"
#include "ui/kit/tracktable/TrackThumbnails.h"

using namespace marovelle;

namespace {

QUrl picture(const QString& name, QSize size, QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone) {
    const QString folder = QDir(test::tempRoot()).filePath(QStringLiteral("thumbnails"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QImageWriter writer(file);
    writer.setTransformation(turn);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return QUrl::fromLocalFile(file);
}

}  // namespace

TEST(TrackThumbnails, OneDecodeForTwoRowsUprightAndSmall) {
    BackgroundWork work;
    ArtworkCache artwork(work);
    TrackThumbnails thumbnails(work, artwork);
    const QUrl cover = picture(QStringLiteral("wide.png"), QSize(400, 200));
    QStringList order;
    thumbnails.request(cover, [&](const QImage& image) { order << QStringLiteral("a %1x%2").arg(image.width()).arg(image.height()); });
    thumbnails.request(cover, [&](const QImage&) { order << QStringLiteral("b"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QStringList{QStringLiteral("a 96x48"), QStringLiteral("b")}));
    EXPECT_EQ(thumbnails.loadsStarted(), 1);
    bool inside = false;
    thumbnails.request(cover, [&](const QImage& image) { inside = !image.isNull(); });
    EXPECT_TRUE(inside);

    // A photo stored turned comes back upright, at most 96 pixels on its longer side.
    const QUrl turned = picture(QStringLiteral("turned.jpg"), QSize(300, 150), QImageIOHandler::TransformationRotate90);
    QImage upright;
    thumbnails.request(turned, [&](const QImage& image) { upright = image; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !upright.isNull(); }));
    EXPECT_EQ(upright.size(), QSize(48, 96));

    // A file that cannot be decoded answers nothing to every caller, and is tried again next time.
    const QUrl broken = QUrl::fromLocalFile(QDir(test::tempRoot()).filePath(QStringLiteral("thumbnails/none.png")));
    int nothing = 0;
    for (int round = 1; round <= 2; ++round) {
        thumbnails.request(broken, [&](const QImage& image) { nothing += image.isNull(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return nothing == round; }));
    }
    EXPECT_EQ(thumbnails.loadsStarted(), 4);
    work.shutdown();
}
