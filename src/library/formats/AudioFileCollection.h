#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace marovelle {

// The lower-case extensions a drop, a folder walk or an add-in delivery may import
// (thirteen). Wider than what the player plays: the rest is converted on import.
const QSet<QString>& importableAudioExtensions();

// A file browser's order: letters without regard to case, runs of digits by their
// value ("Track 2" before "track 10"); exact text breaks ties. <0, 0 or >0.
int comparePathsNaturally(const QString& a, const QString& b);

// The audio files a dropped or chosen path stands for: a single importable file as it
// is, or every importable regular file below a folder (hidden entries and the insides of
// ".app" bundles left out), at most `limit` of them, sorted by path as a file browser
// sorts (case-insensitive, digit runs by value). A missing path gives nothing.
// Blocking; `isCancelled` is asked before each entry, and a stopped walk returns what
// it found so far, sorted the same way.
QStringList collectAudioFiles(const QString& path, qsizetype limit, const std::function<bool()>& isCancelled = {});

}  // namespace marovelle
