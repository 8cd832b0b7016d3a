#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include "library/model/Coding.h"
#include "library/model/JsonSplit.h"
#include "library/model/LibrarySnapshot.h"

namespace marovelle {
namespace {

using coding::SplitLimits;

// Small limits, so that short documents take the split path.
const SplitLimits kSmall{.minDocumentBytes = 0, .minElements = 4, .minPieceElements = 2};

QJsonValue wholeParse(const QByteArray& bytes) {
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// Elements whose strings look like structure: the cuts must fall between elements only.
QByteArray trickyArray(int count) {
    QByteArray a = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            a += i % 3 ? "," : " ,\n ";
        a += R"({"n":)" + QByteArray::number(i) + R"(,"s":"},{\"x\":[1,2]} \\ \\\" ] [","u":"Grüße ✓","nested":[{"a":[]},{"b":{"c":"}"}}]})";
    }
    return a + "]";
}

TEST(JsonSplitTest, SplitParseGivesTheWholeParse) {
    const QByteArray docs[] = {
        R"({"jobs":)" + trickyArray(37) + R"(,"playlists":[1,2],"x\"y":"]","more":)" + trickyArray(9) + "}",
        " {\"a\":{\"b\":" + trickyArray(20) + "},\"list\":[[1],[2],[3],[4],[5],[6]]}  ",
        R"({"only":[0,1,2,3,4,5,6,7,8,9,10]})",
    };
    for (const QByteArray& doc : docs) {
        const auto split = coding::splitParse(doc, kSmall);
        ASSERT_TRUE(split.has_value()) << doc.left(80).constData();
        EXPECT_EQ(*split, wholeParse(doc)) << doc.left(80).constData();
    }
}

TEST(JsonSplitTest, SplitParseStepsAsideForBrokenOrUnsuitableDocuments) {
    const QByteArray good = trickyArray(12);
    const QByteArray docs[] = {
        R"({"jobs":[1,2,3,4,5,]})",                      // trailing comma
        R"({"jobs":[1,2,3 4,5,6]})",                     // missing comma
        R"({"jobs":[1,2,{"a":},4,5,6]})",                // broken element
        R"({"jobs":[1,2,3,4,5,6],"jobs":[7]})",          // a key twice
        R"({"jobs":[1,2,3,4,5,6]} x)",                   // garbage after the document
        R"({"jobs":[1,2,"3,4,5,6]})",                    // open string
        R"({"jobs":[1,2,3,4,5,6})",                      // wrong closing bracket
        "[" + good + "]",                                // not an object
        R"({"short":[1,2]})",                            // nothing long
    };
    for (const QByteArray& doc : docs)
        EXPECT_FALSE(coding::splitParse(doc, kSmall).has_value()) << doc.constData();
    // Deep nesting is left to the whole parse and its own limit.
    const QByteArray deep = R"({"jobs":[1,2,3,4,)" + QByteArray(600, '[') + QByteArray(600, ']') + "]}";
    EXPECT_FALSE(coding::splitParse(deep, kSmall).has_value());
}

TEST(JsonSplitTest, LargeDocumentsReadTheSameWithTheSameErrors) {
    // Above the real limits: parseJson takes the split path.
    QByteArray big = R"({"jobs":)" + trickyArray(50000) + R"(,"playlists":[]})";
    ASSERT_GT(big.size(), SplitLimits{}.minDocumentBytes);
    const auto parsed = parseJson(big);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, wholeParse(big));

    big.replace(big.size() / 2, 1, "\x01");  // a control character inside some element
    QJsonParseError err;
    QJsonDocument::fromJson(big, &err);
    ASSERT_NE(err.error, QJsonParseError::NoError);
    const auto broken = parseJson(big);
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().debugDescription.contains(QString::number(err.offset))) << broken.error().debugDescription.toStdString();
}

TEST(JsonSplitTest, SplitWriteGivesTheWholeCompactText) {
    const QJsonObject objects[] = {
        wholeParse(R"({"jobs":)" + trickyArray(37) + R"(,"a\"b":1.5,"z":null,"ü":)" + trickyArray(5) + "}").toObject(),
        wholeParse(R"({"list":[0,1,2,3,4,5,6,7,8,9],"n":-0.1,"t":true})").toObject(),
    };
    for (const QJsonObject& o : objects) {
        const auto split = coding::splitWrite(o, kSmall);
        ASSERT_TRUE(split.has_value());
        EXPECT_EQ(*split, QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    EXPECT_FALSE(coding::splitWrite(wholeParse(R"({"a":[1,2]})").toObject(), kSmall).has_value());
}

QJsonArray jobs(int count) {
    QJsonArray a;
    for (int i = 0; i < count; ++i) {
        QJsonObject job;
        job.insert(QStringLiteral("id"), coding::uuidText(QUuid::createUuid()));
        job.insert(QStringLiteral("title"), QString::number(i));
        a.append(job);
    }
    return a;
}

TEST(JsonSplitTest, ConcurrentListDecodeMatchesThePlainOne) {
    const QJsonArray list = jobs(3000);
    const auto plain = coding::Coder<std::vector<Job>>::decode(list);
    EXPECT_EQ(coding::decodeListConcurrently<Job>(list), plain);

    QJsonArray broken = list;
    broken.replace(2100, QJsonObject{{QStringLiteral("id"), 1}});
    broken.replace(900, QJsonObject{{QStringLiteral("id"), QStringLiteral("nope")}});
    QJsonObject doc{{QStringLiteral("jobs"), broken}, {QStringLiteral("playlists"), QJsonArray()}};
    const auto s = decode<LibrarySnapshot>(doc);
    ASSERT_FALSE(s.has_value());
    // The first broken track is the one named, as in a reading from front to back.
    EXPECT_EQ(s.error().codingPath, QStringLiteral("jobs.900.id"));
    EXPECT_EQ(s.error().kind, CodingError::Kind::dataCorrupted);
}

// Large enough to be read piece by piece: more than 4 MB.
QJsonObject largeLibrary() {
    QJsonArray list = jobs(3000);
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject job = list.at(i).toObject();
        job.insert(QStringLiteral("detail"), QString(1500, QChar(char16_t(u'a' + i % 26))));
        list.replace(i, job);
    }
    return {{QStringLiteral("version"), 1}, {QStringLiteral("jobs"), list}, {QStringLiteral("playlists"), QJsonArray()}};
}

TEST(JsonSplitTest, ALibraryReadPieceByPieceIsTheLibraryReadWhole) {
    using Change = std::function<void(QJsonObject&)>;
    const auto breakJob = [](qsizetype index, const QJsonValue& id) {
        return [=](QJsonObject& doc) {
            QJsonArray list = doc.value(QStringLiteral("jobs")).toArray();
            list.replace(index, QJsonObject{{QStringLiteral("id"), id}});
            doc.insert(QStringLiteral("jobs"), list);
        };
    };
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"as written", [](QJsonObject&) {}},
        {"two broken tracks: the first is named", [&](QJsonObject& doc) {
             breakJob(2100, 1)(doc);
             breakJob(900, QStringLiteral("nope"))(doc);
         }},
        {"a broken version comes before the tracks", [&](QJsonObject& doc) {
             breakJob(5, 1)(doc);
             doc.insert(QStringLiteral("version"), QStringLiteral("eins"));
         }},
        {"broken playlists after good tracks", [](QJsonObject& doc) { doc.insert(QStringLiteral("playlists"), 5); }},
        {"playlists missing", [](QJsonObject& doc) { doc.remove(QStringLiteral("playlists")); }},
        {"a short track list beside another long array", [](QJsonObject& doc) {
             QJsonArray list = doc.value(QStringLiteral("jobs")).toArray();
             doc.insert(QStringLiteral("unknown"), list);
             while (list.size() > 10)
                 list.removeLast();
             doc.insert(QStringLiteral("jobs"), list);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject doc = largeLibrary();
        c.change(doc);
        const QByteArray bytes = QJsonDocument(doc).toJson(QJsonDocument::Compact);
        ASSERT_GT(bytes.size(), qsizetype(4) << 20);
        const auto whole = decode<LibrarySnapshot>(wholeParse(bytes));
        const auto pieces = LibrarySnapshot::fromDocument(bytes);
        ASSERT_EQ(pieces.has_value(), whole.has_value());
        if (whole) {
            EXPECT_EQ(pieces->jobs, whole->jobs);
            EXPECT_EQ(pieces->playlists, whole->playlists);
        } else {
            EXPECT_EQ(pieces.error(), whole.error());
        }
    }
    const QByteArray cut = QJsonDocument(largeLibrary()).toJson(QJsonDocument::Compact).chopped(10);
    EXPECT_EQ(LibrarySnapshot::fromDocument(cut).error(), decodeDocument<LibrarySnapshot>(cut).error());
}

TEST(JsonSplitTest, ALibraryWrittenPieceByPieceIsTheLibraryWrittenWhole) {
    LibrarySnapshot large = *decode<LibrarySnapshot>(largeLibrary());
    large.queuePaused = true;
    large.legacyPreparationOwner = QStringLiteral("mara");
    LibrarySnapshot small;
    small.jobs = {Job::make(QStringLiteral("/a.mp3"), QStringLiteral("A"))};
    const LibrarySnapshot empty;
    for (const LibrarySnapshot* s : std::initializer_list<const LibrarySnapshot*>{&large, &small, &empty})
        EXPECT_EQ(s->toDocument(), compactJson(s->toJson()));
}

TEST(JsonSplitTest, ConcurrentListEncodeMatchesThePlainOne) {
    const auto list = coding::Coder<std::vector<Job>>::decode(jobs(3000));
    EXPECT_EQ(coding::encodeListConcurrently(list), coding::Coder<std::vector<Job>>::encode(list));
}

}  // namespace
}  // namespace marovelle
