#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "library/addins/Id3Fixture.h"
#include "library/addins/PlaylistExchange.h"
#include "library/addins/PlaylistExchangeFile.h"
#include "library/model/CommunityTrack.h"
#include "support/TestSupport.h"

namespace marovelle {
namespace {

// Tests run with the German interface.
const QString kInvalid = QStringLiteral("Die Playlist-Datei ist ungültig oder zu groß.");
const QString kMetadata = QStringLiteral("Die Playlist-Datei enthält unzulässige Metadaten.");
const QString kTooLarge = QStringLiteral("Die Playlist-Datei ist größer als 2 MB.");

QString hexID(int n) {
    return QString::fromLatin1(QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Sha256).toHex());
}

PlaylistExchange::Track entry(int n) {
    return {.id = hexID(n), .title = QStringLiteral("Title %1").arg(n, 5, 10, QChar(u'0')), .artist = QStringLiteral("Artist"),
            .sourceURL = std::nullopt};
}

PlaylistExchange document(int tracks) {
    PlaylistExchange d{.formatVersion = 1, .name = QStringLiteral("Warm-up"), .tracks = {}};
    for (int i = 0; i < tracks; ++i)
        d.tracks.push_back(entry(i));
    return d;
}

QString failure(const PlaylistExchange& d) {
    const auto r = d.validate();
    return r ? QString() : r.error().message;
}

// The encoder's bytes without its size check, to build documents of an exact size.
qsizetype rawSize(const PlaylistExchange& d) {
    return QJsonDocument(d.toJson().toObject()).toJson(QJsonDocument::Indented).size();
}

QString tempFile(const QString& name) {
    return test::tempRoot() + u'/' + name;
}

TEST(PlaylistExchange, DocumentLimits) {
    const QString decomposed = QStringLiteral("e\u0301");  // one character, two code points
    struct Case {
        const char* what;
        std::function<void(PlaylistExchange&)> change;
        QString message;  // empty: passes
    };
    const std::vector<Case> cases{
        {"well-formed", [](PlaylistExchange&) {}, QString()},
        {"format version 2", [](PlaylistExchange& d) { d.formatVersion = 2; }, kInvalid},
        {"name of 120 characters", [&](PlaylistExchange& d) { d.name = decomposed.repeated(120); }, QString()},
        {"name of 121 characters", [&](PlaylistExchange& d) { d.name = decomposed.repeated(121); }, kInvalid},
        {"empty name", [](PlaylistExchange& d) { d.name.clear(); }, kInvalid},
        {"tab in the name", [](PlaylistExchange& d) { d.name = QStringLiteral("Warm\tup"); }, kInvalid},
        {"no entries", [](PlaylistExchange& d) { d.tracks.clear(); }, kInvalid},
        {"2000 entries", [](PlaylistExchange& d) { d = document(2000); }, QString()},
        {"2001 entries", [](PlaylistExchange& d) { d = document(2001); }, kInvalid},
        {"same id twice",
         [](PlaylistExchange& d) {
             d.tracks[1].id = d.tracks[0].id;
             d.tracks[1].title = QStringLiteral("Different");
         },
         kInvalid},
        // The document's checks come before the entries'.
        {"bad entry and bad version",
         [](PlaylistExchange& d) {
             d.formatVersion = 2;
             d.tracks[0].id = QStringLiteral("x");
         },
         kInvalid},
    };
    for (const Case& c : cases) {
        PlaylistExchange d = document(3);
        c.change(d);
        EXPECT_EQ(failure(d), c.message) << c.what;
    }
}

TEST(PlaylistExchange, EntryLimits) {
    struct Case {
        const char* what;
        std::function<void(PlaylistExchange::Track&)> change;
        bool passes;
    };
    const std::vector<Case> cases{
        {"upper-case id", [](auto& t) { t.id = t.id.toUpper(); }, false},
        {"id of 63", [](auto& t) { t.id.chop(1); }, false},
        {"id of 65", [](auto& t) { t.id += u'a'; }, false},
        {"title with a single slash", [](auto& t) { t.title = QStringLiteral("AC/DC Tribute"); }, true},
        {"title with a web address", [](auto& t) { t.title = QStringLiteral("see https://x.example"); }, false},
        {"title with a Mac home path", [](auto& t) { t.title = QStringLiteral("from /Users/anna/Music"); }, false},
        {"title with a Linux home path", [](auto& t) { t.title = QStringLiteral("from /home/anna/Music"); }, false},
        {"title with a line break", [](auto& t) { t.title = QStringLiteral("two\nlines"); }, false},
        {"empty title", [](auto& t) { t.title.clear(); }, false},
        {"title of 240", [](auto& t) { t.title = QString(240, u'x'); }, true},
        {"title of 241", [](auto& t) { t.title = QString(241, u'x'); }, false},
        {"artist with a soft hyphen", [](auto& t) { t.artist = QStringLiteral("Ar\u00ADtist"); }, false},
        {"artist of 241", [](auto& t) { t.artist = QString(241, u'x'); }, false},
        {"https link", [](auto& t) { t.sourceURL = QStringLiteral("https://music.example/t/1"); }, true},
        {"http link", [](auto& t) { t.sourceURL = QStringLiteral("http://music.example/t/1"); }, false},
        {"link with user and password",
         [](auto& t) { t.sourceURL = QStringLiteral("https://me:pw@music.example/t/1"); }, false},
        {"link with fragment", [](auto& t) { t.sourceURL = QStringLiteral("https://music.example/t/1#a"); }, false},
        {"link over 2048 bytes",
         [](auto& t) { t.sourceURL = QStringLiteral("https://music.example/") + QString(2030, u'a'); }, false},
    };
    for (const Case& c : cases) {
        PlaylistExchange d = document(3);
        c.change(d.tracks[2]);
        EXPECT_EQ(failure(d), c.passes ? QString() : kMetadata) << c.what;
    }
}

TEST(PlaylistExchange, DecodingIgnoresUnknownKeysAndAcceptsMissingOrNullLinks) {
    const auto d = decode<PlaylistExchange>(test::json(R"({
        "formatVersion": 1, "name": "Set", "comment": "ignored",
        "tracks": [
            {"id": "f985a9fdac70899ee40078b9548231d2035f2d6cca5d3911a192f9c46f79baa5", "title": "A", "artist": "B",
             "bpm": 128},
            {"id": "e30de5cad9e57bf97983d21770fac629ee28f8c571b48a8f4ca4952d8f82bb06", "title": "C", "artist": "D",
             "sourceURL": null}]})"));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->tracks.size(), 2u);
    EXPECT_FALSE(d->tracks[0].sourceURL);
    EXPECT_FALSE(d->tracks[1].sourceURL);
    EXPECT_TRUE(d->validate());

    const auto missingArtist = decode<PlaylistExchange>(
        test::json(R"({"formatVersion": 1, "name": "Set", "tracks": [{"id": "a", "title": "A"}]})"));
    ASSERT_FALSE(missingArtist);
    EXPECT_EQ(missingArtist.error().kind, CodingError::Kind::keyNotFound);
    EXPECT_FALSE(decode<PlaylistExchange>(test::json(R"({"formatVersion": "1", "name": "Set", "tracks": []})")));
}

TEST(PlaylistExchange, EncodesPrettyWithSortedKeysAndLeavesAbsentLinksOut) {
    PlaylistExchange d = document(2);
    d.tracks[0].sourceURL = QStringLiteral("https://music.example/t/0");
    const auto bytes = d.encoded();
    ASSERT_TRUE(bytes);
    const QString text = QString::fromUtf8(*bytes);
    EXPECT_TRUE(text.contains(u'\n'));
    const qsizetype artist = text.indexOf(QStringLiteral("\"artist\"")), id = text.indexOf(QStringLiteral("\"id\"")),
                    source = text.indexOf(QStringLiteral("\"sourceURL\"")),
                    title = text.indexOf(QStringLiteral("\"title\""));
    EXPECT_TRUE(artist < id && id < source && source < title) << text.toStdString();
    EXPECT_LT(text.indexOf(QStringLiteral("\"formatVersion\"")), text.indexOf(QStringLiteral("\"name\"")));
    EXPECT_LT(text.indexOf(QStringLiteral("\"name\"")), text.indexOf(QStringLiteral("\"tracks\"")));
    EXPECT_EQ(text.count(QStringLiteral("sourceURL")), 1);
    EXPECT_EQ(decodeDocument<PlaylistExchange>(*bytes).value_or(PlaylistExchange{}), d);

    PlaylistExchange invalid = d;
    invalid.formatVersion = 2;
    EXPECT_EQ(invalid.encoded().error().message, kInvalid);
}

TEST(PlaylistExchange, EncodedSizeLimitIsInclusive) {
    PlaylistExchange d = document(0);
    const QString linkBase = QStringLiteral("https://music.example/");
    const auto link = [&](qsizetype length) { return linkBase + QString(length - linkBase.size(), u'a'); };
    int n = 0;
    const auto addLong = [&] {
        PlaylistExchange::Track t = entry(n++);
        t.sourceURL = link(2000);
        d.tracks.push_back(t);
    };
    // Entries of equal length add equal bytes; measure one and fill up to near the limit.
    addLong();
    const qsizetype one = rawSize(d);
    addLong();
    const qsizetype perEntry = rawSize(d) - one;
    qsizetype size = one + perEntry;
    while (size + perEntry + 6000 < PlaylistExchange::maxEncodedBytes) {
        addLong();
        size += perEntry;
    }
    for (int i = 0; i < 3; ++i) {
        PlaylistExchange::Track t = entry(n++);
        t.sourceURL = link(100);
        d.tracks.push_back(t);
    }
    // Spread the rest over the three short links.
    qsizetype missing = PlaylistExchange::maxEncodedBytes - rawSize(d);
    ASSERT_GE(missing, 0);
    for (size_t i = d.tracks.size() - 3; i < d.tracks.size() && missing > 0; ++i) {
        const qsizetype add = std::min<qsizetype>(missing, 1900);
        d.tracks[i].sourceURL = link(100 + add);
        missing -= add;
    }
    ASSERT_EQ(rawSize(d), PlaylistExchange::maxEncodedBytes);
    const auto exact = d.encoded();
    ASSERT_TRUE(exact) << exact.error().message.toStdString();
    EXPECT_EQ(exact->size(), PlaylistExchange::maxEncodedBytes);
    const QString path = tempFile(QStringLiteral("exact.marovelleplaylist"));
    ASSERT_TRUE(PlaylistExchangeFile::write(d, path));
    EXPECT_EQ(QFile(path).size(), PlaylistExchange::maxEncodedBytes);
    EXPECT_EQ(PlaylistExchangeFile::read(path).value_or(PlaylistExchange{}), d);

    d.tracks.back().sourceURL = *d.tracks.back().sourceURL + u'a';
    EXPECT_EQ(d.encoded().error().message, kTooLarge);
    const QString other = tempFile(QStringLiteral("too-large.marovelleplaylist"));
    const auto refused = PlaylistExchangeFile::write(d, other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(PlaylistExchangeFile::message(refused.error()), kTooLarge);
    EXPECT_FALSE(QFile::exists(other));
}

TEST(PlaylistExchangeFile, ReadRefusesLargeFilesUnreadAndPassesDecoderErrorsThrough) {
    const QString large = tempFile(QStringLiteral("large.marovelleplaylist"));
    ASSERT_TRUE(test::writeFile(large, QByteArray(PlaylistExchange::maxEncodedBytes + 1, 'x')));
    const auto tooLarge = PlaylistExchangeFile::read(large);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(PlaylistExchangeFile::message(tooLarge.error()), kTooLarge);  // not a decoder error: never parsed

    const auto missing = PlaylistExchangeFile::read(tempFile(QStringLiteral("missing.marovelleplaylist")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(PlaylistExchangeFile::message(missing.error()), kTooLarge);

    const QString garbage = tempFile(QStringLiteral("garbage.marovelleplaylist"));
    ASSERT_TRUE(test::writeFile(garbage, "not json"));
    const auto notJson = PlaylistExchangeFile::read(garbage);
    ASSERT_FALSE(notJson);
    EXPECT_TRUE(std::holds_alternative<CodingError>(notJson.error()));

    // Decoded documents are validated.
    const QString invalid = tempFile(QStringLiteral("invalid.marovelleplaylist"));
    ASSERT_TRUE(test::writeFile(invalid, R"({"formatVersion": 1, "name": "Set", "tracks": []})"));
    const auto empty = PlaylistExchangeFile::read(invalid);
    ASSERT_FALSE(empty);
    EXPECT_EQ(PlaylistExchangeFile::message(empty.error()), kInvalid);
}

TEST(PlaylistExchangeFile, WriteReplacesAnExistingFile) {
    const QString path = tempFile(QStringLiteral("replace.marovelleplaylist"));
    ASSERT_TRUE(test::writeFile(path, QByteArray(5000, 'x')));
    const PlaylistExchange d = document(2);
    ASSERT_TRUE(PlaylistExchangeFile::write(d, path));
    EXPECT_EQ(PlaylistExchangeFile::read(path).value_or(PlaylistExchange{}), d);
}

Job finishedTrack(const QString& title, const QString& artist, double duration) {
    Job job = Job::make(QStringLiteral("/music/x.mp3"), title);
    job.state = Job::State::done;
    job.artist = artist;
    job.duration = duration;
    return job;
}

TEST(CommunityTrack, IdIsTheHashOfTheNormalisedMetadata) {
    // NFC, lower case, white space collapsed; the duration in 5-second buckets.
    const auto a = CommunityTrack::fromJob(finishedTrack(QStringLiteral("One  More\u00A0Time "), QStringLiteral(" Daft PUNK"), 320.9));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, u"f985a9fdac70899ee40078b9548231d2035f2d6cca5d3911a192f9c46f79baa5");
    EXPECT_EQ(a->title, QStringLiteral("One  More\u00A0Time"));
    EXPECT_EQ(a->artist, u"Daft PUNK");

    const auto composed = CommunityTrack::fromJob(
        finishedTrack(QStringLiteral("Caf\u00E9 del Mar"), QStringLiteral("Beyonc\u00E9"), 200));
    const auto decomposed = CommunityTrack::fromJob(
        finishedTrack(QStringLiteral("Cafe\u0301 del Mar"), QStringLiteral("Beyonce\u0301"), 204.99));
    ASSERT_TRUE(composed && decomposed);
    EXPECT_EQ(composed->id, u"e30de5cad9e57bf97983d21770fac629ee28f8c571b48a8f4ca4952d8f82bb06");
    EXPECT_EQ(decomposed->id, composed->id);
}

TEST(PlaylistExchange, BuildsFromLibraryTracksSkippingUnsharableAndRepeatedOnes) {
    Job first = finishedTrack(QStringLiteral("Strobe"), QStringLiteral("deadmau5"), 600.0);
    Job sameBucket = finishedTrack(QStringLiteral("strobe"), QStringLiteral("Deadmau5"), 603.0);
    Job placeholder = finishedTrack(QStringLiteral("Placeholder"), QStringLiteral("A"), 100);
    placeholder.isPlaceholder = true;
    Job queued = finishedTrack(QStringLiteral("Queued"), QStringLiteral("A"), 100);
    queued.state = Job::State::queued;
    Job noDuration = finishedTrack(QStringLiteral("No Duration"), QStringLiteral("A"), 0);
    noDuration.duration.reset();
    Job path = finishedTrack(QStringLiteral("take from /Users/anna/x"), QStringLiteral("A"), 100);
    Job fromChannel = finishedTrack(QStringLiteral("Channel Song"), QString(), 100);
    fromChannel.artist.reset();
    fromChannel.channel = QStringLiteral("The Channel");

    const auto d = PlaylistExchange::make(QStringLiteral("Late"),
                                          {first, sameBucket, placeholder, queued, noDuration, path, fromChannel}, false);
    ASSERT_TRUE(d) << d.error().message.toStdString();
    ASSERT_EQ(d->tracks.size(), 2u);
    EXPECT_EQ(d->tracks[0].title, u"Strobe");
    EXPECT_EQ(d->tracks[1].artist, u"The Channel");
    EXPECT_EQ(d->formatVersion, 1);
    EXPECT_EQ(d->name, u"Late");

    const auto none = PlaylistExchange::make(QStringLiteral("Late"), {placeholder, queued}, false);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, kInvalid);
}

TEST(PlaylistExchange, SourceLinksComeFromTheTrackFilesOnlyWhenAsked) {
    const QString tagged = tempFile(QStringLiteral("tagged.mp3"));
    ASSERT_TRUE(test::writeFile(
        tagged, test::id3Tag(4, {{"WXXX", test::userLink("MAROVELLE_SOURCE_URL", "https://music.example/t/9")}})));
    Job withLink = finishedTrack(QStringLiteral("Tagged"), QStringLiteral("A"), 100);
    withLink.outputPath = tagged;
    Job unreadable = finishedTrack(QStringLiteral("Gone"), QStringLiteral("A"), 100);
    unreadable.outputPath = tempFile(QStringLiteral("gone.mp3"));
    Job noFile = finishedTrack(QStringLiteral("No File"), QStringLiteral("A"), 100);

    const auto with = PlaylistExchange::make(QStringLiteral("Set"), {withLink, unreadable, noFile}, true);
    ASSERT_TRUE(with);
    EXPECT_EQ(with->tracks[0].sourceURL, u"https://music.example/t/9");
    EXPECT_FALSE(with->tracks[1].sourceURL);
    EXPECT_FALSE(with->tracks[2].sourceURL);

    const auto without = PlaylistExchange::make(QStringLiteral("Set"), {withLink}, false);
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->tracks[0].sourceURL);
}

}  // namespace
}  // namespace marovelle
