#include <gtest/gtest.h>

#include <QJsonObject>

#include "library/model/Coding.h"
#include "library/model/Job.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

// Tests run with the German interface.

QStringList keysOf(const QJsonValue& v) {
    QStringList keys = v.toObject().keys();
    keys.sort();
    return keys;
}

TrackTagValues tagValues(const QString& artist, const QString& album, const QString& genre) {
    TrackTagValues t;
    t.title = QStringLiteral("T");
    t.artist = artist;
    t.album = album;
    t.genre = genre;
    return t;
}

Job fullJob() {
    Job job;
    job.id = QUuid::fromString(QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"));
    job.url = QStringLiteral("/Users/mara/Music/in.wav");
    job.title = QStringLiteral("Nachtfahrt");
    job.addedAt = Date(700000000.25);
    job.playCount = 12;
    job.lastPlayedAt = Date(700000100);
    job.rating = 5;
    job.ratedAt = Date(700000200);
    job.skipCount = 1;
    job.lastSkippedAt = Date(700000300);
    job.channel = QStringLiteral("Kanal");
    job.artist = QStringLiteral("Künstlerin");
    job.album = QStringLiteral("Album");
    job.year = QStringLiteral("1999");
    job.tags = tagValues(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"));
    job.audioIdentity = AudioIdentity{.version = QStringLiteral("mp3-frames-v1"), .sha256 = QString(64, u'a'),
                                      .audioBytes = 4096, .frames = 120, .duration = 181.5};
    job.importedTags = tagValues(QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"));
    job.duplicateTagSuggestions = tagValues(QStringLiteral("G"), QStringLiteral("H"), QStringLiteral("I"));
    job.duration = 181.5;
    job.thumbnailURL = QUrl(QStringLiteral("https://example.org/cover%20art.jpg?size=2"));
    job.state = Job::State::failedWith(QStringLiteral("Keine Verbindung"));
    job.progress = 0.375;
    job.detail = QStringLiteral("Verarbeitet …");
    job.outputPath = QStringLiteral("/Music/Marovelle/Nachtfahrt.mp3");
    job.fileMissing = true;
    job.analysis = AudioAnalysis{.loudness = -9.5, .truePeak = std::nullopt, .gain = -4.5, .limited = true, .limiterUsed = false,
                                 .trimmedStart = 0.2, .trimmedEnd = 0, .bpm = 124, .key = 14};
    DJMemory dj;
    dj.cuePoint = 1.5;
    dj.hotCues[2] = 30;
    dj.hotCueNames[2] = QStringLiteral("Drop");
    dj.hotCueColors[2] = CueColor(CueColor::Swatch::aqua);
    job.dj = dj;
    job.isImport = true;
    job.isPlaceholder = true;
    job.looksLikePlaylist = true;
    job.playlistID = QStringLiteral("PL1");
    job.playlistTitle = QStringLiteral("Sammlung");
    job.playlistIndex = 3;
    job.playlistCount = 9;
    job.subfolder = QStringLiteral("Techno");
    return job;
}

TEST(JobTest, EmptyObjectGivesTheDefaultsAndWritesBackOnlyTheAlwaysWrittenKeys) {
    const auto a = decode<Job>(test::json("{}"));
    const auto b = decode<Job>(test::json("{}"));
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->id.isNull());
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(a->url, QString());
    EXPECT_EQ(a->title, QStringLiteral("Titel"));
    EXPECT_EQ(a->state, Job::State(Job::State::done));
    EXPECT_EQ(a->progress, 0);
    EXPECT_EQ(a->detail, QString());
    EXPECT_FALSE(a->fileMissing || a->isImport || a->isPlaceholder || a->looksLikePlaylist);
    EXPECT_FALSE(a->addedAt || a->playCount || a->rating || a->tags || a->audioIdentity || a->duration ||
                 a->thumbnailURL || a->outputPath || a->analysis || a->dj || a->playlistIndex || a->subfolder);

    Job withoutOptionals = *a;
    const QJsonValue written = withoutOptionals.toJson();
    EXPECT_EQ(keysOf(written),
              (QStringList{"detail", "fileMissing", "id", "isImport", "isPlaceholder", "looksLikePlaylist", "progress",
                           "state", "title", "url"}));
    EXPECT_EQ(test::jsonText(written[QStringLiteral("state")]), QStringLiteral(R"({"done":{}})"));
    EXPECT_EQ(written[QStringLiteral("id")].toString(), a->id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(JobTest, NullKeysTakeTheDefaultsButAnEmptyTitleStays) {
    const auto nulls = decode<Job>(test::json(R"({"title":null,"state":null,"progress":null,"url":null,"rating":null})"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->title, QStringLiteral("Titel"));
    EXPECT_EQ(nulls->state.kind, Job::State::done);

    const auto empty = decode<Job>(test::json(R"({"title":""})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->title, QString());
}

TEST(JobTest, RatingsOutsideOneToSixReadAsUnrated) {
    const struct {
        const char* json;
        std::optional<int> rating;
    } cases[] = {
        {R"({"rating":0})", std::nullopt},  {R"({"rating":7})", std::nullopt}, {R"({"rating":-1})", std::nullopt},
        {R"({"rating":1})", 1},             {R"({"rating":6})", 6},            {R"({"rating":3000000000})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto job = decode<Job>(test::json(c.json));
        ASSERT_TRUE(job) << c.json;
        EXPECT_EQ(job->rating, c.rating) << c.json;
    }
}

TEST(JobTest, AWrongValueAnywhereFailsTheWholeTrack) {
    const struct {
        const char* json;
        CodingError::Kind kind;
    } cases[] = {
        {R"({"url":5})", CodingError::Kind::typeMismatch},
        {R"({"id":"not-a-uuid"})", CodingError::Kind::dataCorrupted},
        {R"({"rating":"5"})", CodingError::Kind::typeMismatch},
        {R"({"fileMissing":1})", CodingError::Kind::typeMismatch},
        {R"({"thumbnailURL":""})", CodingError::Kind::dataCorrupted},
        {R"({"state":{"done":{},"failed":{"_0":"x"}}})", CodingError::Kind::typeMismatch},
        {R"({"state":{}})", CodingError::Kind::typeMismatch},
        {R"({"state":{"finished":{}}})", CodingError::Kind::typeMismatch},
        {R"({"state":"done"})", CodingError::Kind::typeMismatch},
        {R"({"state":{"done":true}})", CodingError::Kind::typeMismatch},
        {R"({"state":{"failed":{}}})", CodingError::Kind::keyNotFound},
        {R"({"tags":{"title":"only"}})", CodingError::Kind::keyNotFound},
        {R"({"analysis":{"gain":0,"limited":false,"trimmedStart":0,"trimmedEnd":0}})", CodingError::Kind::keyNotFound},
        {R"({"dj":{"loops":[{"start":1,"beats":4}]}})", CodingError::Kind::keyNotFound},
        {R"({"audioIdentity":{"version":"v"}})", CodingError::Kind::keyNotFound},
    };
    for (const auto& c : cases) {
        const auto job = decode<Job>(test::json(c.json));
        ASSERT_FALSE(job) << c.json;
        EXPECT_EQ(job.error().kind, c.kind) << c.json << " " << job.error().description().toStdString();
    }
    const auto state = decode<Job>(test::json(R"({"state":{"done":{},"queued":{}}})"));
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error().debugDescription, QStringLiteral("Invalid number of keys found, expected one."));
    EXPECT_EQ(state.error().codingPath, QStringLiteral("state"));
}

TEST(JobTest, StatesReadTheirCaseAndIgnoreUnknownContent) {
    const struct {
        const char* json;
        Job::State state;
    } cases[] = {
        {R"({"queued":{"extra":1}})", Job::State::queued},
        {R"({"resolving":{}})", Job::State::resolving},
        {R"({"downloading":{}})", Job::State::downloading},
        {R"({"converting":{}})", Job::State::converting},
        {R"({"done":{},"note":1})", Job::State::done},
        {R"({"failed":{"_0":"Zeitüberschreitung"}})", Job::State::failedWith(QStringLiteral("Zeitüberschreitung"))},
        {R"({"cancelled":{}})", Job::State::cancelled},
    };
    for (const auto& c : cases) {
        const auto state = decode<Job::State>(test::json(c.json));
        ASSERT_TRUE(state) << c.json;
        EXPECT_EQ(*state, c.state) << c.json;
        EXPECT_EQ(decode<Job::State>(state->toJson()), c.state) << c.json;
    }
    EXPECT_EQ(test::jsonText(Job::State::failedWith(QStringLiteral("x")).toJson()), QStringLiteral(R"({"failed":{"_0":"x"}})"));
}

TEST(JobTest, StatesCompareByCaseAndFailureMessage) {
    EXPECT_NE(Job::State::failedWith(QStringLiteral("a")), Job::State::failedWith(QStringLiteral("b")));
    EXPECT_NE(Job::State(Job::State::done), Job::State(Job::State::cancelled));
    Job::State queued(Job::State::queued);
    queued.message = QStringLiteral("ignored");
    EXPECT_EQ(queued, Job::State(Job::State::queued));
    EXPECT_EQ(test::jsonText(queued.toJson()), QStringLiteral(R"({"queued":{}})"));
}

TEST(JobTest, StateLabels) {
    const std::pair<Job::State, const char*> cases[] = {
        {Job::State::queued, "Wartet"},          {Job::State::resolving, "Lese Info"},
        {Job::State::downloading, "Lädt"},       {Job::State::converting, "Verarbeitet"},
        {Job::State::done, "Fertig"},            {Job::State::failedWith(QStringLiteral("egal")), "Fehler"},
        {Job::State::cancelled, "Abgebrochen"},
    };
    for (const auto& [state, label] : cases)
        EXPECT_EQ(state.label(), QString::fromUtf8(label));
}

TEST(JobTest, EveryFieldSurvivesARoundTripAndCountsForEquality) {
    const Job job = fullJob();
    const QJsonValue written = job.toJson();
    EXPECT_EQ(written.toObject().size(), 35);
    const auto again = decode<Job>(written);
    ASSERT_TRUE(again) << again.error().description().toStdString();
    EXPECT_EQ(*again, job);

    Job other = job;
    other.progress = 0.5;
    EXPECT_NE(other, job);
    other = job;
    other.dj->hotCueNames[2] = QStringLiteral("Break");
    EXPECT_NE(other, job);
}

TEST(JobTest, MakeStartsAQueuedTrackAddedNow) {
    const Date before = Date::now();
    const Job job = Job::make(QStringLiteral("https://example.org/track"), QStringLiteral("Titel X"));
    EXPECT_FALSE(job.id.isNull());
    EXPECT_EQ(job.url, QStringLiteral("https://example.org/track"));
    EXPECT_EQ(job.title, QStringLiteral("Titel X"));
    ASSERT_TRUE(job.addedAt);
    EXPECT_GE(*job.addedAt, before);
    EXPECT_EQ(job.state.kind, Job::State::queued);
    EXPECT_EQ(job.progress, 0);
    EXPECT_FALSE(job.playCount || job.outputPath || job.analysis || job.dj);
}

TEST(JobTest, DisplayArtistAlbumAndGenre) {
    Job job;
    job.artist = QStringLiteral("Quelle");
    job.channel = QStringLiteral("Kanal");
    EXPECT_EQ(job.displayArtist(), QStringLiteral("Quelle"));
    job.artist = QString();
    EXPECT_EQ(job.displayArtist(), QStringLiteral("Kanal"));
    job.channel = QString();
    EXPECT_EQ(job.displayArtist(), std::nullopt);

    // Edited tags win, even when they cleared the artist.
    job.artist = QStringLiteral("Quelle");
    job.channel = QStringLiteral("Kanal");
    job.tags = tagValues(QString(), QStringLiteral("  Live\n"), QStringLiteral(" "));
    EXPECT_EQ(job.displayArtist(), std::nullopt);
    job.tags->artist = QStringLiteral(" Mit Leerzeichen ");
    EXPECT_EQ(job.displayArtist(), QStringLiteral(" Mit Leerzeichen "));

    job.album = QStringLiteral("Quellalbum");
    job.importedTags = tagValues(QString(), QStringLiteral("Importiert"), QStringLiteral("House"));
    EXPECT_EQ(job.displayAlbum(), QStringLiteral("Live"));
    EXPECT_EQ(job.displayGenre(), std::nullopt);  // edited genre is blank; no fallback
    job.tags.reset();
    EXPECT_EQ(job.displayAlbum(), QStringLiteral("Importiert"));
    EXPECT_EQ(job.displayGenre(), QStringLiteral("House"));
    job.importedTags.reset();
    EXPECT_EQ(job.displayAlbum(), QStringLiteral("Quellalbum"));
    EXPECT_EQ(job.displayGenre(), std::nullopt);
    job.album = QStringLiteral("\t");
    EXPECT_EQ(job.displayAlbum(), std::nullopt);
}

TEST(JobTest, FinishedMP3AndPlayableFollowStateFileAndExtension) {
    const struct {
        Job::State state;
        std::optional<QString> path;
        bool missing;
        bool mp3;
        bool playable;
    } cases[] = {
        {Job::State::done, QStringLiteral("/m/a.mp3"), false, true, true},
        {Job::State::done, QStringLiteral("/m/a.MP3"), false, true, true},
        {Job::State::done, QStringLiteral("/m/a.mp3"), true, false, false},
        {Job::State::converting, QStringLiteral("/m/a.mp3"), false, false, false},
        {Job::State::done, std::nullopt, false, false, false},
        {Job::State::done, QStringLiteral("/m/a.M4B"), false, false, true},
        {Job::State::done, QStringLiteral("/m/a.aiff"), false, false, true},
        {Job::State::done, QStringLiteral("/m/a.opus"), false, false, false},
        {Job::State::done, QStringLiteral("/m/mp3"), false, false, false},
        {Job::State::done, QStringLiteral("/m.mp3/track"), false, false, false},
        {Job::State::done, QStringLiteral("/m/.mp3"), false, false, false},
        {Job::State::done, QStringLiteral("a.mp3"), false, true, true},
        {Job::State::done, QStringLiteral("/m/a.mp3/"), false, true, true},
        {Job::State::done, QStringLiteral("/"), false, false, false},
    };
    for (const auto& c : cases) {
        Job job;
        job.state = c.state;
        job.outputPath = c.path;
        job.fileMissing = c.missing;
        const std::string where = c.path.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(job.isFinishedMP3(), c.mp3) << where;
        EXPECT_EQ(job.isPlayable(), c.playable) << where;
    }
    EXPECT_EQ(Job::playableExtensions().size(), 10);
}

TEST(JobTest, StatusSummary) {
    AudioAnalysis analysis;
    analysis.gain = 1.5;
    analysis.trimmedStart = 0.3;
    analysis.trimmedEnd = 0.2;
    const struct {
        const char* name;
        Job::State state;
        QString detail;
        std::optional<QString> path;
        std::optional<AudioAnalysis> analysis;
        QString expected;
    } cases[] = {
        {"running track shows its detail", Job::State::converting, QStringLiteral("Verarbeitet …"), QStringLiteral("/m/a.mp3"),
         analysis, QStringLiteral("Verarbeitet …")},
        {"stored English text is shown in German", Job::State::failedWith(QStringLiteral("x")),
         QStringLiteral("Import failed (code 3)."), std::nullopt, std::nullopt, QStringLiteral("Import fehlgeschlagen (Code 3).")},
        {"done without detail", Job::State::done, QString(), QStringLiteral("/m/a.mp3"), analysis, QString()},
        {"done shows the file name and the analysis", Job::State::done, QStringLiteral("Gespeichert"),
         QStringLiteral("/Music/Marovelle/Set/Nachtfahrt.mp3"), analysis,
         QStringLiteral("Nachtfahrt.mp3 · +1,5 dB · 0,5 s Stille weg")},
        {"done without a file shows the detail", Job::State::done, QStringLiteral("Gespeichert"), std::nullopt, std::nullopt,
         QStringLiteral("Gespeichert")},
        {"German marker: today's analysis, not the stored one", Job::State::done,
         QStringLiteral("War schon vorhanden · +9,9 dB"), QStringLiteral("/m/a.mp3"), analysis,
         QStringLiteral("War schon vorhanden · +1,5 dB · 0,5 s Stille weg")},
        {"English marker alone", Job::State::done, QStringLiteral("Already there"), QStringLiteral("/m/a.mp3"), std::nullopt,
         QStringLiteral("War schon vorhanden")},
        {"marker only counts as a whole word", Job::State::done, QStringLiteral("War schon vorhanden, aber"),
         QStringLiteral("/m/a.mp3"), std::nullopt, QStringLiteral("a.mp3")},
    };
    for (const auto& c : cases) {
        Job job;
        job.state = c.state;
        job.detail = c.detail;
        job.outputPath = c.path;
        job.analysis = c.analysis;
        EXPECT_EQ(job.statusSummary(), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace marovelle
