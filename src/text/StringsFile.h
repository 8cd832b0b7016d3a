#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace marovelle {

// Reads a string table in the property-list strings form: `"key" = "value";` entries,
// C and C++ comments, backslash escapes (\" \\ \n \t \r \uXXXX \UXXXX). Nothing when the
// text is not such a dictionary of texts to texts.
std::optional<QHash<QString, QString>> parseStringsFile(const QByteArray& bytes);

}  // namespace marovelle
