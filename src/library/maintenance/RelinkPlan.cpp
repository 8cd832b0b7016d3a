#include "library/maintenance/RelinkPlan.h"

#include "library/maintenance/LibraryRelink.h"

namespace marovelle {

namespace {

std::vector<RelinkPlan::Entry> withStatus(const std::vector<RelinkPlan::Entry>& entries, RelinkPlan::Status status) {
    std::vector<RelinkPlan::Entry> out;
    for (const auto& entry : entries) {
        if (entry.status == status)
            out.push_back(entry);
    }
    return out;
}

bool sameComponent(const QString& a, const QString& b) {
    return a.normalized(QString::NormalizationForm_C).toLower() == b.normalized(QString::NormalizationForm_C).toLower();
}

}  // namespace

QString RelinkPlan::rawValue(Status status) {
    switch (status) {
    case Status::found:
        return QStringLiteral("found");
    case Status::ambiguous:
        return QStringLiteral("ambiguous");
    case Status::notFound:
        return QStringLiteral("notFound");
    }
    return {};
}

QString RelinkPlan::rawValue(Reason reason) {
    static const QStringList names{QStringLiteral("movedFolder"), QStringLiteral("sameName"),
                                   QStringLiteral("sameAudio"),   QStringLiteral("similarName"),
                                   QStringLiteral("sharedTarget"), QStringLiteral("otherLength"),
                                   QStringLiteral("inUse"),       QStringLiteral("noMatch")};
    return names.value(int(reason));
}

std::optional<QString> RelinkPlan::Move::rewrite(const QString& path) const {
    const QStringList own = LibraryRelink::components(LibraryRelink::standardizedPath(path));
    const QStringList old = LibraryRelink::components(LibraryRelink::standardizedPath(from));
    if (own.size() <= old.size())
        return std::nullopt;
    for (qsizetype i = 0; i < old.size(); ++i) {
        if (!sameComponent(old[i], own[i]))
            return std::nullopt;
    }
    QStringList result = LibraryRelink::components(LibraryRelink::standardizedPath(to));
    result.append(own.mid(old.size()));
    return LibraryRelink::pathFromComponents(result);
}

std::vector<RelinkPlan::Entry> RelinkPlan::foundEntries() const {
    return withStatus(entries, Status::found);
}

std::vector<RelinkPlan::Entry> RelinkPlan::ambiguousEntries() const {
    return withStatus(entries, Status::ambiguous);
}

std::vector<RelinkPlan::Entry> RelinkPlan::notFoundEntries() const {
    return withStatus(entries, Status::notFound);
}

std::vector<RelinkChange> RelinkPlan::changes(const QSet<QUuid>& skipped, const QHash<QUuid, QString>& choices) const {
    std::vector<RelinkChange> out;
    for (const Entry& entry : entries) {
        if (entry.status == Status::found && !skipped.contains(entry.id) && entry.target) {
            out.push_back({entry.id, entry.oldPath, *entry.target, entry.identity});
        } else if (entry.status == Status::ambiguous) {
            if (const auto it = choices.constFind(entry.id); it != choices.cend())
                out.push_back({entry.id, entry.oldPath, *it, std::nullopt});
        }
    }
    return out;
}

}  // namespace marovelle
