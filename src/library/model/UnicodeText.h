#pragma once

#include <QStringView>

namespace marovelle {

// Length as a person counts it: user-perceived characters (grapheme clusters).
qsizetype characterCount(QStringView text);
// Whether the text holds a control or format character (Unicode categories Cc, Cf).
bool containsControlOrFormat(QStringView text);

}  // namespace marovelle
