#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "library/model/TrackTagValues.h"

namespace marovelle {

struct Job;
class BackgroundWork;
class LanguageModel;

// Clean artist and title from file names and untidy old tags, offline: an ordered pipeline
// of clean-ups and patterns, then a split into artist and title. Pure functions only.
namespace SmartTagging {

struct Reading {
    QString artist;  // empty when none was found
    QString title;
    double confidence = 0;  // 0…1, one of the fixed values of the pipeline
    bool operator==(const Reading&) const = default;
};

// The fixed confidences. Derived ones are computed exactly so (0.85 - 0.05 is not 0.8).
inline constexpr double tagConfidence = 0.85;
inline constexpr double splitConfidence = 0.85;
inline constexpr double recasedSplitConfidence = 0.85 - 0.05;
inline constexpr double titleFirstConfidence = 0.6;
inline constexpr double mixNameConfidence = 0.75;
inline constexpr double manySegmentsConfidence = 0.65;
inline constexpr double titleOnlyConfidence = 0.5;
inline constexpr double modelConfidence = 0.7;

// Pattern texts (PCRE2 with Unicode properties; the same meaning as in ICU).
extern const QString versionWords;
extern const QString noiseWords;
extern const QString keyTempoPrefix;
extern const QString trackNumberPrefix;
extern const QString segmentSeparator;
extern const QString bracketGroup;
extern const QString featPattern;
extern const QString mixSuffix;
extern const QStringList noisePatterns;

struct BracketGroup {
    qsizetype start = 0;   // of the whole match, the white space before the bracket included
    qsizetype length = 0;
    QString inner;
    bool operator==(const BracketGroup&) const = default;
};

// The main entry: a reading for one library track, with the tags in force (else the
// track's own, else those read at import).
std::optional<Reading> reading(const Job& job, const std::optional<TrackTagValues>& tags = std::nullopt);
// A reading of one text: a file name without extension, or a title tag.
std::optional<Reading> reading(const QString& text);
// Whether a track looks untidy enough to be offered for smart tagging.
bool needsReview(const QString& title, const QString& artist, const std::optional<QString>& file);
// Cleans both parts; the confidence stays, and there is always a reading (maybe with an
// empty title).
Reading refine(const Reading& reading);

QString stripNoise(const QString& text);
QString stripTrackNumber(const QString& text);
QStringList segments(const QString& text);
QString tidy(const QString& text);
// Case-, diacritic- and width-folded words (letters, marks and digits).
QStringList wordKeys(const QString& text);
bool matchesByWords(const QString& a, const QString& b);
QList<BracketGroup> bracketGroups(const QString& text);
bool isSingleCase(const QString& text);
QString titleCased(const QString& text);
QString bracketMixSuffix(const QString& title);

// The last path component of a file location without its extension.
QString fileBaseName(const QString& location);
// The file location of a track: its source for an import, else its library file.
QString fileLocation(const Job& job);

// --- the guess of a language model, for when the patterns read a file name badly

// The fixed instructions of every model session.
extern const QString modelInstructions;
// The non-empty inputs among file name, old title, artist and album artist, trimmed.
QStringList modelInputs(const QString& fileName, const std::optional<TrackTagValues>& tags);
// The request text; every input is cut to its first 200 characters.
QString modelPrompt(const QString& fileName, const std::optional<TrackTagValues>& tags);
bool isGrounded(const Reading& answer, const QString& fileName, const std::optional<TrackTagValues>& tags);
bool wordsCovered(const QString& artist, const QString& title, const QStringList& sources);

// Asks the model (the system's by default) and checks its answer. Blocks while the model
// generates: call it off the main thread, or use `askModel`. Every failure is no reading.
std::optional<Reading> askModelNow(const QString& fileName, const std::optional<TrackTagValues>& tags,
                                   const std::shared_ptr<LanguageModel>& model = {});
// The same as work of `work`.
QFuture<std::optional<Reading>> askModel(BackgroundWork& work, const QString& fileName,
                                         const std::optional<TrackTagValues>& tags,
                                         const std::shared_ptr<LanguageModel>& model = {});

}  // namespace SmartTagging

}  // namespace marovelle
