#pragma once

// Made-up cover art for the generated libraries of the track table's tests and benchmark.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace marovelle::bench {

// A 120 × 120 cover in `folder`, one of a kind per `index`: a gradient with a dark disc.
// Drawn once; later calls find the file.
inline QString generatedCover(const QString& folder, int index) {
    const QString file = QDir(folder).filePath(QStringLiteral("cover-%1.png").arg(index));
    if (QFile::exists(file))
        return file;
    QImage image(120, 120, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 120, 120);
    g.setColorAt(0, QColor::fromHsv((index * 47) % 360, 160, 230));
    g.setColorAt(1, QColor::fromHsv((index * 47 + 120) % 360, 200, 90));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(0, 0, 0, 90));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(60, 60), 34, 34);
    p.end();
    image.save(file);
    return file;
}

}  // namespace marovelle::bench
