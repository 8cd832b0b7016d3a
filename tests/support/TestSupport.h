#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonValue>
#include <QRect>
#include <QString>

namespace marovelle::test {

// The fresh temporary folder of this test program (HOME points at it).
QString tempRoot();
// A folder of the source tree, e.g. sourcePath("resources").
QString sourcePath(const QString& relative);
// Parses a JSON literal written in a test; fails the test on a syntax error.
QJsonValue json(const char* text);
// Compact text of a JSON value, keys sorted, for comparisons in tests.
QString jsonText(const QJsonValue& v);
// How many different colours the area of a screenshot holds (1: blank).
int colours(const QImage& image, const QRect& area);
// Keeps a screenshot for a person to look at: in MAROVELLE_SCREENSHOTS when set, else in
// the test program's temporary folder.
void keepScreenshot(const QImage& shot, const QString& name);

}  // namespace marovelle::test
