// The values a track list is drawn from: rows, detail columns and their geometry.
#include <gtest/gtest.h>

#include "ui/kit/tracktable/TrackColumns.h"
#include "ui/kit/tracktable/TrackListRow.h"

using namespace marovelle;

namespace {

TrackColumns::Inputs inputs(double width) {
    TrackColumns::Inputs in;
    in.width = width;
    return in;
}

std::vector<TrackRowAction> actions(std::initializer_list<std::pair<const char*, bool>> labels) {
    std::vector<TrackRowAction> list;
    for (const auto& [label, symbol] : labels)
        list.push_back({QString::fromLatin1(label), QString::fromLatin1(label),
                        symbol ? std::optional(QStringLiteral("play.fill")) : std::nullopt, Qt::blue, {}, {}});
    return list;
}

}  // namespace

TEST(TrackColumns, TheWorkedExample) {
    const auto two = actions({{"A", false}, {"B", false}});
    TrackColumns::Inputs in = inputs(1000);
    in.actions = &two;
    in.anyRating = true;
    in.anyKey = true;
    in.detailColumns = {TrackDetailColumn::album, TrackDetailColumn::plays};
    const TrackColumns c = TrackColumns::compute(in);
    EXPECT_EQ(c.buttonWidth, 28);
    EXPECT_EQ(c.buttonsX, 932);
    EXPECT_FALSE(c.extraX);
    EXPECT_EQ(c.durationX, 888);
    EXPECT_EQ(c.ratingX, 822);
    EXPECT_EQ(c.bpmX, 772);
    EXPECT_EQ(c.keyX, 734);
    EXPECT_EQ(c.contentX, 44);
    EXPECT_EQ(c.playedSlot, 0);
    EXPECT_EQ(c.detail(TrackDetailColumn::album), QRectF(520, 0, 126, 15));
    EXPECT_EQ(c.detail(TrackDetailColumn::plays), QRectF(658, 0, 50, 15));
    EXPECT_FALSE(c.detail(TrackDetailColumn::genre));
    EXPECT_EQ(c.contentWidth, 454);
    EXPECT_NEAR(c.textShareLimit, 0.7048, 0.0001);
    EXPECT_EQ(c.previewX, 329);
    EXPECT_EQ(c.waveX, 363);
    EXPECT_EQ(c.waveWidth, 129);
    EXPECT_EQ(c.titleX, 44);
    EXPECT_EQ(c.titleWidth, 156);
    EXPECT_EQ(c.artistX, 212);
    EXPECT_EQ(c.artistWidth, 103);
}

TEST(TrackColumns, EdgeCases) {
    EXPECT_EQ(TrackColumns::compute(inputs(20)), TrackColumns::empty());
    EXPECT_EQ(TrackColumns::empty().titleX, 8);
    EXPECT_EQ(TrackColumns::compute(inputs(400)).buttonsX, 392);  // no actions: the right margin

    // Button width: 34 only for a label of three or more letters without a symbol.
    struct Buttons {
        std::vector<TrackRowAction> list;
        double width;
    };
    const Buttons buttons[] = {{actions({{"Load", true}}), 28}, {actions({{"AB", false}}), 28},
                               {actions({{"ABC", false}, {"A", true}}), 34}};
    for (const Buttons& b : buttons) {
        TrackColumns::Inputs in = inputs(900);
        in.actions = &b.list;
        EXPECT_EQ(TrackColumns::compute(in).buttonWidth, b.width);
    }

    // Detail budget: wide columns give way first, narrower ones are still tried.
    const auto shown = [](double budget) {
        TrackColumns::Inputs in = inputs(0);
        // budget = (W − 8 − 6 − 38 − 8 − 42 − 8) − 44 − 326
        in.width = budget + 480;
        in.detailColumns = {TrackDetailColumn::album, TrackDetailColumn::genre, TrackDetailColumn::added,
                            TrackDetailColumn::plays, TrackDetailColumn::loudness};
        QStringList names;
        const TrackColumns c = TrackColumns::compute(in);
        for (TrackDetailColumn::Value v : TrackDetailColumn::allCases)
            if (c.detail(v))
                names << TrackDetailColumn::rawValue(v);
        return names.join(u',');
    };
    EXPECT_EQ(shown(300), u"album,genre");
    EXPECT_EQ(shown(100), u"plays");
    EXPECT_EQ(shown(1000), u"album,genre,added,plays,loudness");

    // The waveform needs a content block of 187 points; list density never has one.
    const auto content = [](double cw, TrackDensity::Value density) {
        TrackColumns::Inputs in = inputs(cw + 110 + 44 + 10);  // right side 110, leading 44, gap 10
        in.density = density;
        return TrackColumns::compute(in);
    };
    EXPECT_EQ(content(186, TrackDensity::comfortable).contentWidth, 186);
    EXPECT_EQ(content(186, TrackDensity::comfortable).waveWidth, 0);
    EXPECT_GT(content(187, TrackDensity::comfortable).waveWidth, 0);
    EXPECT_NEAR(content(187, TrackDensity::comfortable).textShareLimit, 0.2834, 0.0001);
    EXPECT_EQ(content(600, TrackDensity::list).waveWidth, 0);

    // Shares are held within their ranges.
    TrackColumns::Inputs shares = inputs(1000);
    shares.textShare = 0.1;
    shares.artistShare = 0.9;
    const TrackColumns held = TrackColumns::compute(shares);
    EXPECT_EQ(held.previewX - held.contentX - 4, std::round(held.contentWidth * 0.28));
    shares.textShare = 0.62;
    shares.artistShare = 0.05;
    const TrackColumns low = TrackColumns::compute(shares);
    const double t = low.previewX - low.contentX - 4 - 10;
    EXPECT_EQ(low.artistWidth, std::max(56.0, std::round(t * 0.15)));

    // Compact drops the play time; rating, BPM and key move 46 points right.
    TrackColumns::Inputs full = inputs(900);
    full.anyRating = full.anyKey = true;
    TrackColumns::Inputs compact = full;
    compact.compact = true;
    EXPECT_FALSE(TrackColumns::compute(compact).durationX);
    EXPECT_EQ(*TrackColumns::compute(compact).ratingX - *TrackColumns::compute(full).ratingX, 46);
    EXPECT_EQ(*TrackColumns::compute(compact).keyX - *TrackColumns::compute(full).keyX, 46);

    // A narrow list still places its fixed columns from the right edge.
    const TrackColumns narrow = TrackColumns::compute(inputs(150));
    EXPECT_EQ(narrow.durationX, 98);
    EXPECT_EQ(narrow.bpmX, 48);
    EXPECT_EQ(narrow.contentWidth, 0);
    EXPECT_EQ(narrow.titleWidth, 20);
    EXPECT_EQ(narrow.artistWidth, 0);
    // A DJ engine adds the played slot before the content.
    TrackColumns::Inputs engine = inputs(900);
    engine.engine = true;
    EXPECT_EQ(TrackColumns::compute(engine).contentX, 57);
}

TEST(TrackDetailColumn, TextsAndTheStoredSet) {
    Job job;
    EXPECT_EQ(TrackDetailColumn::text(TrackDetailColumn::album, job), u"–");
    EXPECT_EQ(TrackDetailColumn::text(TrackDetailColumn::plays, job), u"0");
    EXPECT_EQ(TrackDetailColumn::text(TrackDetailColumn::loudness, job), u"–");
    job.analysis = AudioAnalysis{};
    job.analysis->loudness = -9.26;
    EXPECT_EQ(TrackDetailColumn::text(TrackDetailColumn::loudness, job), u"-9.3");
    job.addedAt = Date::fromDateTime(QDateTime(QDate(2025, 3, 1), QTime(12, 0)));
    EXPECT_EQ(TrackDetailColumn::text(TrackDetailColumn::added, job), u"01.03.25");
    EXPECT_EQ(TrackDetailColumn::title(TrackDetailColumn::plays), u"Plays");
    EXPECT_EQ(TrackDetailColumn::title(TrackDetailColumn::added), u"Hinzugefügt");

    const auto set = TrackDetailColumn::decodeSet(QStringLiteral("plays,,album,title, genre"));
    EXPECT_EQ(set, (QSet<TrackDetailColumn::Value>{TrackDetailColumn::album, TrackDetailColumn::plays}));
    EXPECT_EQ(TrackDetailColumn::encodeSet(set), u"album,plays");
    EXPECT_EQ(TrackDetailColumn::decodeSet(TrackDetailColumn::encodeSet(set)), set);
    EXPECT_EQ(TrackDetailColumn::encodeSet({}), u"");
}

TEST(TrackListRow, BuiltFromATrack) {
    Job job;
    job.title = QStringLiteral("Nacht");
    job.artist = QStringLiteral("Sonne");
    job.analysis = AudioAnalysis{};
    job.analysis->key = 24;
    job.analysis->bpm = 127.96;
    job.duration = 0;
    job.outputPath = QStringLiteral("/music/nacht.mp3");
    job.fileMissing = true;
    job.rating = 7;
    int matches = 0;
    const TrackListRow row = TrackListRow::make(
        job, [&](const Job&) { ++matches; return TrackBrowserMatch::tempo; }, {}, {TrackDetailColumn::plays});
    EXPECT_EQ(matches, 1);
    EXPECT_FALSE(row.key);  // key 24: no key, no colour, but a tempo
    EXPECT_FALSE(row.keyColor);
    EXPECT_EQ(row.bpm, u"128.0");
    EXPECT_FALSE(row.duration);
    EXPECT_EQ(row.seconds, 0);
    EXPECT_FALSE(row.audioPath);  // missing file
    EXPECT_FALSE(row.rating);
    EXPECT_FALSE(row.note);
    EXPECT_EQ(row.detail(TrackDetailColumn::plays), u"0");
    EXPECT_FALSE(row.detail(TrackDetailColumn::album));
    EXPECT_EQ(row.match, TrackBrowserMatch::tempo);

    job.analysis->key = 21;  // A minor
    job.rating = 0;
    job.duration = 185.4;
    const TrackListRow keyed = TrackListRow::make(job, {}, [](const Job&) { return QStringLiteral("Intro"); }, {});
    EXPECT_EQ(keyed.key, u"8A");
    EXPECT_TRUE(keyed.keyColor);
    EXPECT_EQ(keyed.duration, u"3:05");
    EXPECT_EQ(keyed.note, u"Intro");
    EXPECT_FALSE(keyed.rating);
    // Rows differ by their key colour alone.
    TrackListRow other = keyed;
    other.keyColor = keyed.keyColor->lighter();
    EXPECT_NE(other, keyed);
}
