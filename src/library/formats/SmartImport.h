#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

#include "library/formats/ImportIdentityMatch.h"
#include "library/formats/SmartTagging.h"
#include "library/model/TrackTagValues.h"

namespace marovelle {

struct Job;

// The tag editor's suggestions: at most one proposed value per field, each with the line
// that says where it comes from. Pure functions; nothing here changes the library.
namespace SmartImport {

enum class Field { title, artist, album, genre, year, bpm, key };

inline constexpr std::array<Field, 7> allFields{Field::title, Field::artist, Field::album, Field::genre,
                                                Field::year,  Field::bpm,    Field::key};

QString rawValue(Field field);
// The label above the field, in the interface language where it has a translation.
QString label(Field field);
// The tag value the field stands for.
QString TrackTagValues::* tagField(Field field);

struct Suggestion {
    Field field = Field::title;  // the identity: one suggestion per field
    QString value;
    QString source;  // already in the interface language
    bool operator==(const Suggestion&) const = default;
};

// In field order. `values` are the tags as currently edited; `match` is the community row
// for the track's audio, `assistant` the language model's reading, both already obtained.
QList<Suggestion> suggestions(const TrackTagValues& values, const Job& job,
                              const std::optional<ImportIdentityMatch>& match,
                              const std::optional<SmartTagging::Reading>& assistant);

}  // namespace SmartImport

}  // namespace marovelle
