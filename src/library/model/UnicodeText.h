#pragma once

#include <QString>
#include <QStringView>

namespace marovelle {

// Length as a person counts it: user-perceived characters (grapheme clusters).
qsizetype characterCount(QStringView text);
// The first `count` user-perceived characters; the whole text when it is not longer.
QString firstCharacters(const QString& text, qsizetype count);
// Whether the text holds a control or format character (Unicode categories Cc, Cf).
bool containsControlOrFormat(QStringView text);

}  // namespace marovelle
