#pragma once

#include <QCollator>
#include <QString>
#include <QStringView>

namespace marovelle {

// The locale-aware text tests of searches and list ordering.
//
// Searches compare folded forms: case-folded, compatibility-decomposed (so full-width and
// ligature forms meet their plain letters) and without combining marks (so "Ä" meets "a").
namespace TextFolding {

bool isAscii(QStringView text);
QString folded(QStringView text);
// `foldedNeedle` must come from `folded`. An empty needle is found nowhere.
bool containsFolded(QStringView haystack, QStringView foldedNeedle);
bool equalsFolded(QStringView value, QStringView foldedOther);

// The collator of list ordering on this thread: the current locale, letter case ignored,
// runs of digits compared by their value ("Track 2" before "Track 10").
const QCollator& listCollator();

}  // namespace TextFolding

}  // namespace marovelle
