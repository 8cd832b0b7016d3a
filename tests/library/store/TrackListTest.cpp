#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>

#include "library/store/TrackList.h"

namespace marovelle {
namespace {

Job named(const char* title) {
    return Job::make(QStringLiteral("/music/%1.mp3").arg(QLatin1StringView(title)), QString::fromLatin1(title));
}

QStringList titles(const JobList& jobs) {
    QStringList out;
    for (const Job& j : jobs)
        out << j.title;
    return out;
}

// The id index as a plain walk finds it: first position of each id.
QHash<QUuid, qsizetype> plainIndex(const JobList& jobs) {
    QHash<QUuid, qsizetype> index;
    for (qsizetype i = 0; i < qsizetype(jobs.size()); ++i) {
        if (!index.contains(jobs[size_t(i)].id))
            index.insert(jobs[size_t(i)].id, i);
    }
    return index;
}

struct Write {
    const char* what;
    std::function<void(TrackList&, const std::vector<QUuid>& ids)> write;
    QStringList titles;  // afterwards
    bool writes;
};

// A change the facts see too.
void retitle(Job& j) {
    j.title = QStringLiteral("x");
    j.lastPlayedAt = Date(1);
}

TEST(TrackList, EveryWriteRaisesTheRevisionOnceFixesTheIndexAndNotifiesOnce) {
    using D = JobList::Draft;
    const Write writes[] = {
        {"update one job", [](TrackList& t, auto& id) { t.update(id[1], retitle); }, {"a", "x", "a2", "c"}, true},
        {"update of the repeated id: the first", [](TrackList& t, auto& id) { t.update(id[0], retitle); },
         {"x", "b", "a2", "c"}, true},
        {"update that leaves the job equal", [](TrackList& t, auto& id) { t.update(id[1], [](Job&) {}); },
         {"a", "b", "a2", "c"}, false},
        {"update of an unknown id", [](TrackList& t, auto&) { t.update(QUuid::createUuid(), retitle); },
         {"a", "b", "a2", "c"}, false},
        {"update of a set, every member", [](TrackList& t, auto& id) { t.update(QSet{id[0], id[3]}, retitle); },
         {"x", "b", "x", "x"}, true},
        {"update of a set that changes nothing", [](TrackList& t, auto& id) { t.update(QSet{id[1]}, [](Job&) {}); },
         {"a", "b", "a2", "c"}, false},
        {"the same list again", [](TrackList& t, auto&) { t.assign(t.jobs()); }, {"a", "b", "a2", "c"}, true},
        {"another list", [](TrackList& t, auto&) { t.assign({named("z")}); }, {"z"}, true},
        {"append", [](TrackList& t, auto&) { t.write([](D& d) { d.append(named("d")); }); },
         {"a", "b", "a2", "c", "d"}, true},
        {"insert in front", [](TrackList& t, auto&) { t.write([](D& d) { d.insert(0, named("d")); }); },
         {"d", "a", "b", "a2", "c"}, true},
        {"erase the first of the repeated id", [](TrackList& t, auto&) { t.write([](D& d) { d.erase(0); }); },
         {"b", "a2", "c"}, true},
        {"erase by rule", [](TrackList& t, auto& id) {
             t.write([&](D& d) { d.eraseIf([&](const Job& j) { return j.id == id[1]; }); });
         }, {"a", "a2", "c"}, true},
        {"erase by a rule nothing matches", [](TrackList& t, auto&) {
             t.write([](D& d) { d.eraseIf([](const Job&) { return false; }); });
         }, {"a", "b", "a2", "c"}, false},
        {"move to the end", [](TrackList& t, auto&) { t.write([](D& d) { d.move(0, 3); }); },
         {"b", "a2", "c", "a"}, true},
        {"edit that gives a job another id", [](TrackList& t, auto&) {
             t.write([](D& d) { d.edit(3).id = QUuid::createUuid(); });
         }, {"a", "b", "a2", "c"}, true},
        {"edit in place", [](TrackList& t, auto&) { t.write([](D& d) { retitle(d.edit(2)); }); },
         {"a", "b", "x", "c"}, true},
        {"several edits in one write", [](TrackList& t, auto&) {
             t.write([](D& d) {
                 retitle(d.edit(0));
                 d.append(named("d"));
                 d.edit(1).title = QStringLiteral("y");
                 d.edit(1).fileMissing = true;
             });
         }, {"x", "y", "a2", "c", "d"}, true},
        {"a write asked for without a change", [](TrackList& t, auto&) { t.write([](D&) {}, true); },
         {"a", "b", "a2", "c"}, true},
        {"a write without a change", [](TrackList& t, auto&) { t.write([](D&) {}); }, {"a", "b", "a2", "c"}, false},
    };

    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        int notified = 0;
        TrackList* self = nullptr;
        qint64 revisionSeen = -1;
        TrackList tracks([&] {
            ++notified;
            revisionSeen = self->revision();
        });
        self = &tracks;
        Job a = named("a");
        Job twin = a;
        twin.title = QStringLiteral("a2");
        tracks.assign({a, named("b"), twin, named("c")});
        const std::vector<QUuid> ids{a.id, tracks.jobs()[1].id, twin.id, tracks.jobs()[3].id};
        tracks.byID();  // a current index, for the write to carry or drop
        const qint64 revision = tracks.revision();
        notified = 0;

        w.write(tracks, ids);

        EXPECT_EQ(titles(tracks.jobs()), w.titles);
        EXPECT_EQ(tracks.revision(), revision + (w.writes ? 1 : 0));
        EXPECT_EQ(notified, w.writes ? 1 : 0);
        if (w.writes)
            EXPECT_EQ(revisionSeen, tracks.revision()) << "told after the new list is in place";
        EXPECT_EQ(tracks.byID(), plainIndex(tracks.jobs()));
        ASSERT_EQ(tracks.facts().size(), tracks.jobs().size());
        for (size_t i = 0; i < tracks.jobs().size(); ++i)
            EXPECT_EQ(tracks.facts()[i], TrackFacts::of(tracks.jobs()[i])) << "facts of " << i;
    }
}

TEST(TrackList, AListHandedOutNeverChanges) {
    TrackList tracks;
    tracks.assign({named("a"), named("b")});
    const JobList saved = tracks.jobs();  // as the save queue holds it
    const QUuid b = saved[1].id;

    tracks.update(b, retitle);
    tracks.write([](JobList::Draft& d) { d.append(named("c")); });

    EXPECT_EQ(titles(saved), (QStringList{"a", "b"}));
    EXPECT_EQ(titles(tracks.jobs()), (QStringList{"a", "x", "c"}));
    EXPECT_EQ(tracks.jobs().element(0), saved.element(0)) << "the job nobody changed is shared, not copied";
}

TEST(TrackList, ASelectionKeepsTheOrderAndSharesTheListWhenItKeepsEverything) {
    TrackList tracks;
    tracks.assign({named("a"), named("b"), named("c"), named("d")});
    const JobList all = tracks.jobs();
    const struct {
        const char* what;
        std::function<bool(size_t)> keep;
        QStringList titles;
        bool shared;
    } cases[] = {
        {"everything", [](size_t) { return true; }, {"a", "b", "c", "d"}, true},
        {"all but the first", [](size_t i) { return i != 0; }, {"b", "c", "d"}, false},
        {"all but one inside", [](size_t i) { return i != 2; }, {"a", "b", "d"}, false},
        {"nothing", [](size_t) { return false; }, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JobList kept = all.select(c.keep);
        EXPECT_EQ(titles(kept), c.titles);
        EXPECT_EQ(kept.isSameList(all), c.shared);
    }
    EXPECT_TRUE(JobList().select([](size_t) { return true; }).empty());
}

TEST(TrackList, AReferenceTakenBeforeAWriteStaysValidUntilTheEventLoopTurns) {
    TrackList tracks;
    tracks.assign({named("a"), named("b")});
    std::weak_ptr<const Job> old = tracks.jobs().element(0);
    const Job& a = tracks.jobs()[0];

    tracks.update(a.id, retitle);
    tracks.write([](JobList::Draft& d) { d.erase(0); });

    EXPECT_EQ(a.title, QStringLiteral("a"));
    EXPECT_FALSE(old.expired());
    QCoreApplication::processEvents();
    EXPECT_TRUE(old.expired());
}

}  // namespace
}  // namespace marovelle
