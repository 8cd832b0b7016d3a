#include "library/model/JobList.h"

#include <algorithm>

namespace marovelle {

namespace {

std::shared_ptr<std::vector<JobList::Element>> elementsOf(std::vector<Job>&& jobs) {
    auto elements = std::make_shared<std::vector<JobList::Element>>();
    elements->reserve(jobs.size());
    for (Job& job : jobs)
        elements->push_back(std::make_shared<Job>(std::move(job)));
    return elements;
}

const std::vector<JobList::Element>& noElements() {
    static const std::vector<JobList::Element> empty;
    return empty;
}

}  // namespace

JobList::JobList(std::vector<Job> jobs) : m_elements(elementsOf(std::move(jobs))) {}

JobList::JobList(std::initializer_list<Job> jobs) : JobList(std::vector<Job>(jobs)) {}

JobList JobList::fromElements(std::vector<Element> elements) {
    return JobList(std::make_shared<std::vector<Element>>(std::move(elements)));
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
    std::vector<Element> kept(m_elements->begin(), m_elements->begin() + std::ptrdiff_t(first));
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
    if (m_elements == other.m_elements)
        return true;
    for (size_t i = 0; i < size(); ++i) {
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

std::vector<JobList::Element>& JobList::Draft::own() {
    m_changed = true;
    if (!m_owned) {
        // The only holder's list is changed where it is; any other is copied first.
        if (m_inPlace && m_read == m_inPlace->m_elements.get())
            m_owned = m_inPlace->m_elements;
        else
            m_owned = std::make_shared<std::vector<Element>>(*m_read);
        m_read = m_owned.get();
    }
    return *m_owned;
}

// Jobs taken out of a list changed in place live on in `retired`.
void JobList::Draft::retire(Element element) {
    if (m_retired && m_owned && m_inPlace && m_owned == m_inPlace->m_elements && element)
        m_retired->push_back(std::move(element));
}

void JobList::Draft::replace(size_t i, Element element) {
    std::vector<Element>& elements = own();
    if (!m_structure)
        m_replaced.emplace_back(i, elements[i]->id);
    retire(std::exchange(elements[i], std::move(element)));
}

Job& JobList::Draft::edit(size_t i) {
    std::vector<Element>& elements = own();
    // Held by this list alone: changed where it is, as a plain list would.
    if (elements[i].use_count() != 1)
        replace(i, std::make_shared<Job>(*elements[i]));
    else if (!m_structure)
        m_replaced.emplace_back(i, elements[i]->id);  // the caller may give it another id
    return const_cast<Job&>(*elements[i]);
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
    std::vector<Element>& elements = own();
    at = std::min(at, elements.size());
    m_structure = m_structure || at < elements.size();
    m_appended = true;
    elements.insert(elements.begin() + std::ptrdiff_t(at), std::make_shared<Job>(std::move(job)));
}

void JobList::Draft::insert(size_t at, const JobList& jobs) {
    if (jobs.empty())
        return;
    std::vector<Element>& elements = own();
    at = std::min(at, elements.size());
    m_structure = m_structure || at < elements.size();
    m_appended = true;
    elements.insert(elements.begin() + std::ptrdiff_t(at), jobs.m_elements->begin(), jobs.m_elements->end());
}

void JobList::Draft::append(Job job) {
    insert(size(), std::move(job));
}

void JobList::Draft::erase(size_t i) {
    std::vector<Element>& elements = own();
    retire(std::move(elements[i]));
    elements.erase(elements.begin() + std::ptrdiff_t(i));
    m_structure = true;
}

size_t JobList::Draft::eraseIf(const std::function<bool(const Job&)>& matches) {
    if (std::none_of(begin(), end(), matches))
        return 0;
    std::vector<Element>& elements = own();
    const size_t removed = std::erase_if(elements, [&](Element& e) {
        if (!matches(*e))
            return false;
        retire(std::move(e));
        return true;
    });
    m_structure = true;
    return removed;
}

void JobList::Draft::move(size_t from, size_t to) {
    std::vector<Element>& elements = own();
    Element moved = std::move(elements[from]);
    elements.erase(elements.begin() + std::ptrdiff_t(from));
    elements.insert(elements.begin() + std::ptrdiff_t(std::min(to, elements.size())), std::move(moved));
    m_structure = true;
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
        if ((*m_read)[i]->id != id)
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
