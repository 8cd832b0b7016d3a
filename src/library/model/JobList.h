#pragma once

#include <QUuid>

#include <compare>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "library/model/Job.h"

namespace marovelle {

// An immutable list of jobs whose elements are shared: a copy costs one reference, and a list
// made from another by changing a few jobs shares every other job with it. The library hands
// its tracks around this way (to the save queue, the feed, the views) without copying them.
class JobList {
public:
    using Element = std::shared_ptr<const Job>;

    // Elements live in shared chunks of a fixed size, so that changing one job copies the
    // chunk index and one chunk rather than a reference to every job in the library.
    struct Storage {
        static constexpr size_t chunkSize = 256;
        using Chunk = std::vector<Element>;
        std::vector<std::shared_ptr<Chunk>> chunks;
        size_t size = 0;

        const Element& at(size_t i) const { return (*chunks[i / chunkSize])[i % chunkSize]; }
        // Every element in order; moved out of chunks nobody else holds.
        std::vector<Element> takeElements();
        void setElements(std::vector<Element>&& elements);
    };

    class const_iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Job;
        using difference_type = std::ptrdiff_t;
        using pointer = const Job*;
        using reference = const Job&;

        const_iterator() = default;
        const_iterator(const Storage* storage, size_t at) : m_storage(storage), m_at(std::ptrdiff_t(at)) {}

        const Job& operator*() const { return *m_storage->at(size_t(m_at)); }
        const Job* operator->() const { return m_storage->at(size_t(m_at)).get(); }
        const Job& operator[](difference_type n) const { return *m_storage->at(size_t(m_at + n)); }
        const_iterator& operator++() { ++m_at; return *this; }
        const_iterator operator++(int) { auto old = *this; ++m_at; return old; }
        const_iterator& operator--() { --m_at; return *this; }
        const_iterator operator--(int) { auto old = *this; --m_at; return old; }
        const_iterator& operator+=(difference_type n) { m_at += n; return *this; }
        const_iterator& operator-=(difference_type n) { m_at -= n; return *this; }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;
        friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

    private:
        const Storage* m_storage = nullptr;
        std::ptrdiff_t m_at = 0;
    };
    using iterator = const_iterator;
    using value_type = Job;
    using size_type = size_t;

    class Draft;

    JobList() = default;
    // Each job is copied once into an element of its own.
    JobList(std::vector<Job> jobs);  // NOLINT: lists of jobs are written as vectors in many places
    JobList(std::initializer_list<Job> jobs);
    static JobList fromElements(std::vector<Element> elements);

    size_t size() const { return m_elements ? m_elements->size : 0; }
    bool empty() const { return size() == 0; }
    const Job& operator[](size_t i) const { return *m_elements->at(i); }
    const Job& front() const { return (*this)[0]; }
    const Job& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(m_elements.get(), 0); }
    const_iterator end() const { return const_iterator(m_elements.get(), size()); }
    const Element& element(size_t i) const { return m_elements->at(i); }

    // The jobs that pass, sharing their elements with this list.
    JobList filtered(const std::function<bool(const Job&)>& keep) const;
    // The same by position.
    JobList select(const std::function<bool(size_t)>& keep) const;
    std::vector<Job> toVector() const;

    // The same storage, not just equal jobs.
    bool isSameList(const JobList& other) const { return m_elements == other.m_elements; }
    // Shared elements compare equal without looking at the jobs.
    bool operator==(const JobList& other) const;
    bool operator==(const std::vector<Job>& other) const;

private:
    explicit JobList(std::shared_ptr<Storage> elements) : m_elements(std::move(elements)) {}

    // Never changed once another list shares it; nor is a chunk another storage holds.
    std::shared_ptr<Storage> m_elements;
};

// A list being changed; reads see the changes made so far. A draft of a list that others
// hold too copies it on its first change, so theirs never changes. A draft given the only
// holder's list changes that list itself and hands the jobs it replaced to `retired`, so that
// references taken before the change stay valid for as long as the owner keeps them.
class JobList::Draft {
public:
    explicit Draft(JobList from);
    Draft(JobList& list, std::vector<Element>& retired);

    size_t size() const { return m_read->size; }
    bool empty() const { return size() == 0; }
    const Job& operator[](size_t i) const { return *m_read->at(i); }
    const_iterator begin() const { return const_iterator(m_read, 0); }
    const_iterator end() const { return const_iterator(m_read, size()); }

    // Job `i`, held by this draft alone, to change in place (counts as a change).
    Job& edit(size_t i);
    // Applies `change` to a copy of job `i`; keeps it only when it differs. True when it did.
    bool update(size_t i, const std::function<void(Job&)>& change);
    void set(size_t i, Job job);
    void insert(size_t at, Job job);
    void insert(size_t at, const JobList& jobs);
    void append(Job job);
    void erase(size_t i);
    // Removes every job that matches; the number removed.
    size_t eraseIf(const std::function<bool(const Job&)>& matches);
    // Job `from` moves to position `to` of the list as it is without it.
    void move(size_t from, size_t to);
    // Takes another list as it is.
    void assign(JobList jobs);

    // Any change at all, even one that left a job equal.
    bool changed() const { return m_changed; }
    // What happened to the positions of the jobs the draft began with.
    enum class Positions { kept, appended, moved };
    Positions positions() const;
    size_t originalSize() const { return m_originalSize; }
    // Positions given another job, or changed in place, while nothing moved (may repeat).
    std::vector<size_t> replacedPositions() const;

    JobList finish() &&;

private:
    Storage& own();
    // Element `i` in a chunk held by this draft alone.
    Element& slot(size_t i);
    // Runs a structural change over all elements in order and chunks them again.
    template <typename Change>
    auto restructure(Change&& change);
    void replace(size_t i, Element element);
    void retire(Element element);

    JobList m_from;
    JobList* m_inPlace = nullptr;
    std::vector<Element>* m_retired = nullptr;
    JobList m_assigned;
    std::shared_ptr<Storage> m_owned;
    const Storage* m_read = nullptr;
    std::vector<std::pair<size_t, QUuid>> m_replaced;  // position and id it held, while nothing moved
    size_t m_originalSize = 0;
    bool m_changed = false;
    bool m_structure = false;  // inserted, erased or moved before the end
    bool m_appended = false;
};

}  // namespace marovelle
