#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <gtest/gtest.h>

namespace marovelle::test {

QString tempRoot() {
    return qEnvironmentVariable("MAROVELLE_TEST_ROOT");
}

QString sourcePath(const QString& relative) {
    return QDir(QStringLiteral(MAROVELLE_SOURCE_DIR)).filePath(relative);
}

QJsonValue json(const char* text) {
    const QByteArray wrapped = QByteArray("[") + text + "]";
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << text;
    return doc.array().at(0);
}

QString jsonText(const QJsonValue& v) {
    QJsonArray a;
    a.append(v);
    QByteArray b = QJsonDocument(a).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(b.mid(1, b.size() - 2));
}

int colours(const QImage& image, const QRect& area) {
    QSet<QRgb> seen;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            seen.insert(image.pixel(x, y));
    }
    return int(seen.size());
}

void keepScreenshot(const QImage& shot, const QString& name) {
    QString folder = qEnvironmentVariable("MAROVELLE_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir(tempRoot()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

}  // namespace marovelle::test
