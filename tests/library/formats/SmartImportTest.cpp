#include <gtest/gtest.h>

#include <limits>

#include "library/formats/SmartImport.h"
#include "library/model/Job.h"

namespace marovelle {
namespace {

using SmartImport::Field;
using SmartImport::Suggestion;

const QString patternSource = u"Smart Tagging · aus Dateiname und Tags · bitte prüfen"_qs;
const QString modelSource = u"Smart Tagging · auf deinem Mac erkannt · bitte prüfen"_qs;
const QString copySource = u"Tags aus erkannter Kopie · bitte prüfen"_qs;
const QString spaceSource = u"Leerzeichen bereinigen"_qs;

Job track(const QString& path) {
    Job job;
    job.url = path;
    job.isImport = true;
    return job;
}

TrackTagValues values(const QString& title, const QString& artist = {}) {
    TrackTagValues v;
    v.title = title;
    v.artist = artist;
    return v;
}

ImportIdentityMatch match(qint64 supporters) {
    return {.audio_hash = u"ab"_qs,
            .title = u"Shared Title"_qs,
            .artist = u"Shared Artist"_qs,
            .album = u"Shared Album"_qs,
            .genre = std::nullopt,
            .year = u"1999"_qs,
            .supporters = supporters};
}

TEST(SmartImport, PatternReadingAndModelReading) {
    const Job job = track(u"/in/Artist - Track.mp3"_qs);
    EXPECT_EQ(SmartImport::suggestions(values(u"Artist - Track"_qs), job, std::nullopt, std::nullopt),
              (QList<Suggestion>{{Field::title, u"Track"_qs, patternSource}, {Field::artist, u"Artist"_qs, patternSource}}));
    const SmartTagging::Reading model{u"Artist"_qs, u"Track (Extended Mix)"_qs, 0.7};
    EXPECT_EQ(SmartImport::suggestions(values(u"Artist - Track"_qs), job, std::nullopt, model),
              (QList<Suggestion>{{Field::title, u"Track (Extended Mix)"_qs, modelSource},
                                 {Field::artist, u"Artist"_qs, modelSource}}));
}

TEST(SmartImport, CleanTitlesAndGivenArtistsStay) {
    // A clean title is only replaced when the track needs review.
    EXPECT_TRUE(SmartImport::suggestions(values(u"Nice Song"_qs, u"Band"_qs), track(u"/in/Other - Name.mp3"_qs),
                                         std::nullopt, std::nullopt)
                    .isEmpty());
    EXPECT_EQ(SmartImport::suggestions(values(u"nice_song"_qs, u"Band"_qs), track(u"/in/x.mp3"_qs), std::nullopt,
                                       std::nullopt),
              (QList<Suggestion>{{Field::title, u"nice song"_qs, patternSource}}));

    // A given artist gets nothing from smart tagging, copies or the community.
    Job job = track(u"/in/Someone Else - Song.mp3"_qs);
    job.duplicateTagSuggestions = values(u"Song"_qs, u"Copy Artist"_qs);
    const auto list = SmartImport::suggestions(values(u"Song"_qs, u"Band"_qs), job, match(5),
                                               SmartTagging::Reading{u"Someone Else"_qs, u"Song"_qs, 0.7});
    for (const Suggestion& s : list)
        EXPECT_NE(s.field, Field::artist) << s.value.toStdString();
}

TEST(SmartImport, RecognisedCopyFillsBlankFields) {
    Job job = track(u"/in/x.mp3"_qs);
    TrackTagValues copy = values(u"Copy Title"_qs, u"Copy Artist"_qs);
    copy.album = u"Copy Album"_qs;
    copy.year = u"2001"_qs;
    copy.bpm = u"120"_qs;  // never proposed from a copy
    job.duplicateTagSuggestions = copy;
    TrackTagValues current = values(u"Kept"_qs, u" "_qs);
    current.year = u"2001"_qs;
    EXPECT_EQ(SmartImport::suggestions(current, job, std::nullopt, std::nullopt),
              (QList<Suggestion>{{Field::artist, u"Copy Artist"_qs, copySource},
                                 {Field::album, u"Copy Album"_qs, copySource}}));
}

TEST(SmartImport, MeasuredTempoAndKey) {
    struct TempoCase {
        std::optional<double> bpm;
        const char* current;
        std::optional<QString> expected;
    };
    const TempoCase tempos[] = {
        {29.9, "", std::nullopt},
        {300.1, "", std::nullopt},
        {std::numeric_limits<double>::infinity(), "", std::nullopt},
        {std::nullopt, "", std::nullopt},
        {300.0, "", u"300.0"_qs},
        {30.0, " ", u"30.0"_qs},
        {127.96, "", u"128.0"_qs},
        {128.0, "128", std::nullopt},
    };
    for (const TempoCase& c : tempos) {
        Job job = track(u"/in/x.mp3"_qs);
        job.analysis = AudioAnalysis{};
        job.analysis->bpm = c.bpm;
        TrackTagValues current = values(u"T"_qs, u"A"_qs);
        current.bpm = QString::fromUtf8(c.current);
        const auto list = SmartImport::suggestions(current, job, std::nullopt, std::nullopt);
        const auto it = std::find_if(list.begin(), list.end(), [](const Suggestion& s) { return s.field == Field::bpm; });
        if (!c.expected) {
            EXPECT_EQ(it, list.end()) << c.bpm.value_or(-1);
        } else {
            ASSERT_NE(it, list.end()) << *c.bpm;
            EXPECT_EQ(*it, (Suggestion{Field::bpm, *c.expected, u"Lokal gemessen · Tempo prüfen"_qs}));
        }
    }

    const std::pair<std::optional<qint64>, std::optional<QString>> keys[] = {
        {0, u"C"_qs}, {13, u"D♭m"_qs}, {21, u"Am"_qs}, {6, u"F♯"_qs}, {23, u"Bm"_qs},
        {-1, std::nullopt}, {24, std::nullopt}, {std::nullopt, std::nullopt}};
    for (const auto& [index, expected] : keys) {
        Job job = track(u"/in/x.mp3"_qs);
        job.analysis = AudioAnalysis{};
        job.analysis->key = index;
        const auto list = SmartImport::suggestions(values(u"T"_qs, u"A"_qs), job, std::nullopt, std::nullopt);
        if (!expected)
            EXPECT_TRUE(list.isEmpty()) << index.value_or(-99);
        else
            EXPECT_EQ(list, (QList<Suggestion>{{Field::key, *expected, u"Lokal analysiert · Tonart prüfen"_qs}}));
    }
}

TEST(SmartImport, CommunityMatchNeedsThreeSupporters) {
    const Job job = track(u"/in/My File.mp3"_qs);
    const TrackTagValues current = values(u"My File"_qs, u""_qs);
    const auto withTwo = SmartImport::suggestions(current, job, match(2), std::nullopt);
    for (const Suggestion& s : withTwo)
        EXPECT_FALSE(s.source.startsWith(u"Community"_qs));

    const QString source = u"Community · 3 Konten"_qs;
    EXPECT_EQ(SmartImport::suggestions(current, job, match(3), std::nullopt),
              (QList<Suggestion>{{Field::title, u"Shared Title"_qs, source},
                                 {Field::artist, u"Shared Artist"_qs, source},
                                 {Field::album, u"Shared Album"_qs, source},
                                 {Field::year, u"1999"_qs, source}}));
    // A title other than the file name stays.
    const auto list = SmartImport::suggestions(values(u"My Title"_qs, u"X"_qs), job, match(3), std::nullopt);
    EXPECT_EQ(list, (QList<Suggestion>{{Field::album, u"Shared Album"_qs, source}, {Field::year, u"1999"_qs, source}}));
}

TEST(SmartImport, WhiteSpaceRuleComesLast) {
    TrackTagValues current = values(u"Song"_qs, u"Band"_qs);
    current.album = u" Live "_qs;
    EXPECT_EQ(SmartImport::suggestions(current, track(u"/in/x.mp3"_qs), std::nullopt, std::nullopt),
              (QList<Suggestion>{{Field::album, u"Live"_qs, spaceSource}}));

    EXPECT_EQ(SmartImport::suggestions(values(u"  my_song  "_qs, u"Band"_qs), track(u"/in/x.mp3"_qs), std::nullopt,
                                       std::nullopt),
              (QList<Suggestion>{{Field::title, u"my_song"_qs, spaceSource}}));
    EXPECT_TRUE(SmartImport::suggestions(values(u"Song"_qs, u"Band"_qs), track(u"/in/x.mp3"_qs), std::nullopt,
                                         std::nullopt)
                    .isEmpty());
}

TEST(SmartImport, FieldLabelsAndRawValues) {
    EXPECT_EQ(SmartImport::label(Field::title), u"Titel"_qs);
    EXPECT_EQ(SmartImport::label(Field::key), u"Tonart"_qs);
    EXPECT_EQ(SmartImport::label(Field::bpm), u"BPM"_qs);
    QStringList raws;
    for (const Field f : SmartImport::allFields)
        raws.append(SmartImport::rawValue(f));
    EXPECT_EQ(raws, (QStringList{u"title"_qs, u"artist"_qs, u"album"_qs, u"genre"_qs, u"year"_qs, u"bpm"_qs, u"key"_qs}));
}

}  // namespace
}  // namespace marovelle
