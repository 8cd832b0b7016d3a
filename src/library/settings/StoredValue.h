#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace marovelle {

// Reading the application's user defaults. QSettings keeps no types in its files on Linux:
// after a restart a value comes back as the text QSettings wrote for it. A value counts as
// being of a type when it still has that type, or when its text is what QSettings writes
// for that type.
namespace stored {

// The application's one user-defaults store.
QSettings userDefaults();

std::optional<bool> boolean(const QVariant& v);
std::optional<double> number(const QVariant& v);
// A whole number; a double without fraction counts.
std::optional<qint64> integer(const QVariant& v);
// A text with commas may come back split into a list.
std::optional<QString> text(const QVariant& v);
// A list of texts; a single text is a list of one.
std::optional<QStringList> texts(const QVariant& v);

}  // namespace stored

}  // namespace marovelle
