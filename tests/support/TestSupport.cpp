#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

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

}  // namespace marovelle::test
