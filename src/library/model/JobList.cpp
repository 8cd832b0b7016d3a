#include "library/model/JobList.h"

#include <algorithm>

namespace marovelle {

namespace {

std::shared_ptr<JobList::Storage> storageOf(std::vector<JobList::Element>&& elements) {
    auto storage = std::make_shared<JobList::Storage>();
    storage->setElements(std::move(elements));
    return storage;
}

std::shared_ptr<JobList::Storage> elementsOf(std::vector<Job>&& jobs) {
    std::vector<JobList::Element> elements;
    elements.reserve(jobs.size());
    for (Job& job : jobs)
        elements.push_back(std::make_shared<Job>(std::move(job)));
    return storageOf(std::move(elements));
}

const JobList::Storage& noElements() {
    static const JobList::Storage empty;
    return empty;
}

}  // namespace

std::vector<JobList::Element> JobList::Storage::takeElements() {
    std::vector<Element> out;
    out.reserve(size);
    for (std::shared_ptr<Chunk>& chunk : chunks) {
        if (chunk.use_count() == 1)
            std::move(chunk->begin(), chunk->end(), std::back_inserter(out));
        else
            out.insert(out.end(), chunk->begin(), chunk->end());
    }
    chunks.clear();
    size = 0;
    return out;
}

void JobList::Storage::setElements(std::vector<Element>&& elements) {
    chunks.clear();
    chunks.reserve((elements.size() + chunkSize - 1) / chunkSize);
    for (size_t at = 0; at < elements.size(); at += chunkSize) {
        const auto from = elements.begin() + std::ptrdiff_t(at);
        const auto to = elements.begin() + std::ptrdiff_t(std::min(at + chunkSize, elements.size()));
        chunks.push_back(std::make_shared<Chunk>(std::make_move_iterator(from), std::make_move_iterator(to)));
    }
    size = elements.size();
}

JobList::JobList(std::vector<Job> jobs) : m_elements(elementsOf(std::move(jobs))) {}

JobList::JobList(std::initializer_list<Job> jobs) : JobList(std::vector<Job>(jobs)) {}

JobList JobList::fromElements(std::vector<Element> elements) {
    return JobList(storageOf(std::move(elements)));
}

JobList JobList::filtered(const std::function<bool(const Job&)>& keep) const {
    return select([&](size_t i) { return keep((*this)[i]); });
}

JobList JobList::select(const std::function<bool(size_t)>& keep) const {
    // Keeping every job shares this list: no element is copied, which with a large library
    // is most of the cost.
    size_t first = 0;
    while (first < size() && keep(first))
        ++first;
    if (first == size())
        return *this;
    std::vector<Element> kept;
    kept.reserve(size());
    for (size_t i = 0; i < first; ++i)
        kept.push_back(element(i));
    for (size_t i = first + 1; i < size(); ++i) {
        if (keep(i))
            kept.push_back(element(i));
    }
    return fromElements(std::move(kept));
}

std::vector<Job> JobList::toVector() const {
    return std::vector<Job>(begin(), end());
}

bool JobList::operator==(const JobList& other) const {
    if (size() != other.size())
        return false;
    if (m_elements == other.m_elements || empty())
        return true;
    for (size_t i = 0; i < size(); ++i) {
        // A chunk both share holds the same elements.
        const size_t c = i / Storage::chunkSize;
        if (i % Storage::chunkSize == 0 && m_elements->chunks[c] == other.m_elements->chunks[c]) {
            i += m_elements->chunks[c]->size() - 1;
            continue;
        }
        if (element(i) != other.element(i) && *element(i) != *other.element(i))
            return false;
    }
    return true;
}

bool JobList::operator==(const std::vector<Job>& other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
}

// ---------------------------------------------------------------- draft

JobList::Draft::Draft(JobList from)
    : m_from(std::move(from)),
      m_read(m_from.m_elements ? m_from.m_elements.get() : &noElements()),
      m_originalSize(m_from.size()) {}

JobList::Draft::Draft(JobList& list, std::vector<Element>& retired) : Draft(list) {
    // Only the list itself and the copy just taken hold the storage: nobody else can see it change.
    if (list.m_elements && list.m_elements.use_count() == 2) {
        m_inPlace = &list;
        m_retired = &retired;
    }
}

JobList::Storage& JobList::Draft::own() {
    m_changed = true;
    if (!m_owned) {
        // The only holder's list is changed where it is; any other gets its own chunk index,
        // sharing every chunk until one is written.
        if (m_inPlace && m_read == m_inPlace->m_elements.get())
            m_owned = m_inPlace->m_elements;
        else
            m_owned = std::make_shared<Storage>(*m_read);
        m_read = m_owned.get();
    }
    return *m_owned;
}

JobList::Element& JobList::Draft::slot(size_t i) {
    Storage& storage = own();
    std::shared_ptr<Storage::Chunk>& chunk = storage.chunks[i / Storage::chunkSize];
    if (chunk.use_count() != 1)
        chunk = std::make_shared<Storage::Chunk>(*chunk);
    return (*chunk)[i % Storage::chunkSize];
}

template <typename Change>
auto JobList::Draft::restructure(Change&& change) {
    Storage& storage = own();
    std::vector<Element> elements = storage.takeElements();
    struct Rechunk {
        Storage& storage;
        std::vector<Element>& elements;
        ~Rechunk() { storage.setElements(std::move(elements)); }
    } rechunk{storage, elements};
    return change(elements);
}

// Jobs taken out of a list changed in place live on in `retired`.
void JobList::Draft::retire(Element element) {
    if (m_retired && m_owned && m_inPlace && m_owned == m_inPlace->m_elements && element)
        m_retired->push_back(std::move(element));
}

void JobList::Draft::replace(size_t i, Element element) {
    Element& at = slot(i);
    if (!m_structure)
        m_replaced.emplace_back(i, at->id);
    retire(std::exchange(at, std::move(element)));
}

Job& JobList::Draft::edit(size_t i) {
    // Held by this list alone: changed where it is, as a plain list would.
    if (slot(i).use_count() != 1)
        replace(i, std::make_shared<Job>(*slot(i)));
    else if (!m_structure)
        m_replaced.emplace_back(i, slot(i)->id);  // the caller may give it another id
    return const_cast<Job&>(*slot(i));
}

bool JobList::Draft::update(size_t i, const std::function<void(Job&)>& change) {
    Job copy = (*this)[i];
    change(copy);
    if (copy == (*this)[i])
        return false;
    set(i, std::move(copy));
    return true;
}

void JobList::Draft::set(size_t i, Job job) {
    replace(i, std::make_shared<Job>(std::move(job)));
}

void JobList::Draft::insert(size_t at, Job job) {
    auto element = std::make_shared<Job>(std::move(job));
    restructure([&](std::vector<Element>& elements) {
        at = std::min(at, elements.size());
        m_structure = m_structure || at < elements.size();
        m_appended = true;
        elements.insert(elements.begin() + std::ptrdiff_t(at), std::move(element));
    });
}

void JobList::Draft::insert(size_t at, const JobList& jobs) {
    if (jobs.empty())
        return;
    restructure([&](std::vector<Element>& elements) {
        at = std::min(at, elements.size());
        m_structure = m_structure || at < elements.size();
        m_appended = true;
        std::vector<Element> added;
        added.reserve(jobs.size());
        for (size_t i = 0; i < jobs.size(); ++i)
            added.push_back(jobs.element(i));
        elements.insert(elements.begin() + std::ptrdiff_t(at), std::make_move_iterator(added.begin()),
                        std::make_move_iterator(added.end()));
    });
}

void JobList::Draft::append(Job job) {
    insert(size(), std::move(job));
}

void JobList::Draft::erase(size_t i) {
    restructure([&](std::vector<Element>& elements) {
        retire(std::move(elements[i]));
        elements.erase(elements.begin() + std::ptrdiff_t(i));
        m_structure = true;
    });
}

size_t JobList::Draft::eraseIf(const std::function<bool(const Job&)>& matches) {
    if (std::none_of(begin(), end(), matches))
        return 0;
    return restructure([&](std::vector<Element>& elements) {
        const size_t removed = std::erase_if(elements, [&](Element& e) {
            if (!matches(*e))
                return false;
            retire(std::move(e));
            return true;
        });
        m_structure = true;
        return removed;
    });
}

void JobList::Draft::move(size_t from, size_t to) {
    restructure([&](std::vector<Element>& elements) {
        Element moved = std::move(elements[from]);
        elements.erase(elements.begin() + std::ptrdiff_t(from));
        elements.insert(elements.begin() + std::ptrdiff_t(std::min(to, elements.size())), std::move(moved));
        m_structure = true;
    });
}

void JobList::Draft::assign(JobList jobs) {
    m_owned.reset();
    m_assigned = std::move(jobs);
    m_read = m_assigned.m_elements ? m_assigned.m_elements.get() : &noElements();
    m_changed = true;
    m_structure = true;
}

JobList::Draft::Positions JobList::Draft::positions() const {
    if (m_structure)
        return Positions::moved;
    // A job replaced by one with another id moves that id.
    for (const auto& [i, id] : m_replaced) {
        if (m_read->at(i)->id != id)
            return Positions::moved;
    }
    return m_appended ? Positions::appended : Positions::kept;
}

std::vector<size_t> JobList::Draft::replacedPositions() const {
    std::vector<size_t> out;
    out.reserve(m_replaced.size());
    for (const auto& [i, id] : m_replaced)
        out.push_back(i);
    return out;
}

JobList JobList::Draft::finish() && {
    if (m_owned)
        return JobList(std::move(m_owned));
    if (m_structure)
        return std::move(m_assigned);
    return m_from;
}

}  // namespace marovelle
