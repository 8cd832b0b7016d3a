#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "library/model/JobList.h"

namespace marovelle {
namespace {

constexpr size_t chunk = JobList::Storage::chunkSize;

Job numbered(size_t n) {
    return Job::make(QStringLiteral("/music/%1.mp3").arg(n), QString::number(n));
}

std::vector<Job> numberedJobs(size_t count) {
    std::vector<Job> jobs;
    for (size_t i = 0; i < count; ++i)
        jobs.push_back(numbered(i));
    return jobs;
}

QStringList titles(const JobList& jobs) {
    QStringList out;
    for (const Job& j : jobs)
        out << j.title;
    return out;
}

QStringList titles(const std::vector<Job>& jobs) {
    QStringList out;
    for (const Job& j : jobs)
        out << j.title;
    return out;
}

// Writes next to and across the edges of the storage's chunks, each checked against a plain
// vector doing the same, on a list shared with another holder and on one changed in place.
TEST(JobList, ChangesAtChunkEdgesMatchAPlainList) {
    struct Case {
        const char* name;
        size_t size;
        std::function<void(JobList::Draft&)> change;
        std::function<void(std::vector<Job>&)> plain;
    };
    const auto setAt = [](size_t i) {
        return Case{"", 0, [i](JobList::Draft& d) { d.set(i, numbered(9000 + i)); },
                    [i](std::vector<Job>& v) { v[i] = numbered(9000 + i); }};
    };
    const auto editAt = [](size_t i) {
        return Case{"", 0, [i](JobList::Draft& d) { d.edit(i).title = QStringLiteral("edited"); },
                    [i](std::vector<Job>& v) { v[i].title = QStringLiteral("edited"); }};
    };
    const auto with = [](Case c, const char* name, size_t size) {
        c.name = name;
        c.size = size;
        return c;
    };
    const std::vector<Case> cases = {
        with(setAt(0), "set first of one chunk", chunk),
        with(setAt(chunk - 1), "set last of one chunk", chunk),
        with(setAt(chunk - 1), "set last of first chunk", 2 * chunk + 3),
        with(setAt(chunk), "set first of second chunk", 2 * chunk + 3),
        with(setAt(2 * chunk + 2), "set last of a short chunk", 2 * chunk + 3),
        with(editAt(chunk), "edit first of second chunk", 2 * chunk + 3),
        with(editAt(chunk - 1), "edit last of one chunk", chunk),
        {"insert at the boundary", 2 * chunk, [](JobList::Draft& d) { d.insert(chunk, numbered(7777)); },
         [](std::vector<Job>& v) { v.insert(v.begin() + chunk, numbered(7777)); }},
        {"append to a full chunk", chunk, [](JobList::Draft& d) { d.append(numbered(7777)); },
         [](std::vector<Job>& v) { v.push_back(numbered(7777)); }},
        {"insert a list across the boundary", chunk + 5,
         [](JobList::Draft& d) { d.insert(chunk - 2, JobList(numberedJobs(chunk + 1))); },
         [](std::vector<Job>& v) {
             const std::vector<Job> more = numberedJobs(chunk + 1);
             v.insert(v.begin() + chunk - 2, more.begin(), more.end());
         }},
        {"erase first of second chunk", 2 * chunk, [](JobList::Draft& d) { d.erase(chunk); },
         [](std::vector<Job>& v) { v.erase(v.begin() + chunk); }},
        {"move across the boundary", 2 * chunk, [](JobList::Draft& d) { d.move(chunk - 1, chunk + 10); },
         [](std::vector<Job>& v) {
             Job moved = v[chunk - 1];
             v.erase(v.begin() + chunk - 1);
             v.insert(v.begin() + chunk + 10, moved);
         }},
        {"set then erase in the same chunk", 2 * chunk,
         [](JobList::Draft& d) {
             d.set(chunk + 1, numbered(5555));
             d.erase(chunk);
         },
         [](std::vector<Job>& v) {
             v[chunk + 1] = numbered(5555);
             v.erase(v.begin() + chunk);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Job> expected = numberedJobs(c.size);
        c.plain(expected);

        // Shared with another holder: that holder's list never changes.
        const JobList original(numberedJobs(c.size));
        const JobList kept = original;
        JobList::Draft draft(original);
        c.change(draft);
        EXPECT_EQ(titles(std::move(draft).finish()), titles(expected));
        EXPECT_TRUE(kept.isSameList(original));
        EXPECT_EQ(titles(original), titles(numberedJobs(c.size)));

        // The only holder's list, changed where it is.
        JobList mine(numberedJobs(c.size));
        std::vector<JobList::Element> retired;
        {
            JobList::Draft inPlace(mine, retired);
            c.change(inPlace);
            mine = std::move(inPlace).finish();
        }
        EXPECT_EQ(titles(mine), titles(expected));
    }
}

// A point write leaves every other job shared with the list it came from, and reports the
// position it wrote; the list compares equal to an equal list built apart.
TEST(JobList, PointWriteSharesEveryOtherJob) {
    const JobList original(numberedJobs(3 * chunk));
    JobList::Draft draft(original);
    draft.set(chunk, numbered(4242));
    EXPECT_EQ(draft.positions(), JobList::Draft::Positions::moved);  // another id now sits there
    EXPECT_EQ(draft.replacedPositions(), std::vector<size_t>{chunk});
    const JobList changed = std::move(draft).finish();

    for (size_t i = 0; i < changed.size(); ++i) {
        if (i != chunk)
            ASSERT_EQ(changed.element(i), original.element(i)) << i;
    }
    EXPECT_NE(changed.element(chunk), original.element(chunk));
    EXPECT_FALSE(changed == original);

    std::vector<Job> plain = original.toVector();
    plain[chunk] = changed[chunk];
    EXPECT_TRUE(changed == JobList(plain));
    EXPECT_TRUE(changed == plain);

    const JobList::const_iterator at = changed.begin() + std::ptrdiff_t(chunk);
    EXPECT_EQ(at->title, QStringLiteral("4242"));
    EXPECT_EQ(at[-1].title, QString::number(chunk - 1));
    EXPECT_EQ(changed.end() - at, std::ptrdiff_t(2 * chunk));
}

// Jobs taken out of a list changed in place stay alive in `retired`, wherever their chunk.
TEST(JobList, InPlaceWritesRetireWhatTheyReplace) {
    JobList mine(numberedJobs(2 * chunk));
    const Job* before = &mine[chunk];
    std::vector<JobList::Element> retired;
    {
        JobList::Draft draft(mine, retired);
        draft.set(chunk, numbered(1));
        draft.erase(chunk - 1);
        mine = std::move(draft).finish();
    }
    ASSERT_EQ(retired.size(), 2u);
    EXPECT_EQ(retired[0].get(), before);
    EXPECT_EQ(retired[1]->title, QString::number(chunk - 1));
    EXPECT_EQ(mine.size(), 2 * chunk - 1);
}

}  // namespace
}  // namespace marovelle
