#include "audio/engine/FavoriteTransitionStore.h"

#include "text/TextLookup.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace marovelle {

FavoriteTransitionStore::FavoriteTransitionStore(const QString& dataFolder, QObject* parent)
    : QObject(parent), file_(QDir(dataFolder).filePath(QStringLiteral("favorite-transitions.json"))) {
    load();
}

void FavoriteTransitionStore::load() {
    const bool exists = QFileInfo::exists(file_.path());
    const std::optional<QJsonValue> document = file_.read();
    if (!document) {
        if (exists) {
            // Not JSON at all: copied aside now, so the notice can name the copy.
            file_.refuse();
            persist();
            problem_ = file_.asidePath().isEmpty()
                           ? localizedText(QStringLiteral("Die gemerkten Übergänge konnten nicht gelesen werden; die Datei bleibt unverändert."))
                           : localizedText(QStringLiteral("Die gemerkten Übergänge konnten nicht gelesen werden. Eine Sicherung liegt unter {0}."),
                                           {QFileInfo(file_.asidePath()).fileName()});
        }
        return;
    }
    if (!document->isArray()) {
        file_.refuse();
        persist();
        problem_ = localizedText(QStringLiteral("Die gemerkten Übergänge konnten nicht gelesen werden. Eine Sicherung liegt unter {0}."),
                                 {QFileInfo(file_.asidePath()).fileName()});
        return;
    }
    // A broken record is skipped, the others are kept; the whole file goes aside at the next write.
    int skipped = 0;
    for (const QJsonValue& element : document->toArray()) {
        if (auto transition = FavoriteTransition::fromJson(element))
            transitions_.push_back(std::move(*transition));
        else
            ++skipped;
    }
    if (skipped > 0) {
        file_.refuse();
        problem_ = localizedText(QStringLiteral("{0} gemerkte Übergänge ließen sich nicht lesen und fehlen; die alte Datei wird beim nächsten Speichern gesichert."),
                                 {QString::number(skipped)});
    }
}

void FavoriteTransitionStore::persist() {
    QJsonArray list;
    for (const FavoriteTransition& t : transitions_)
        list.append(t.toJson());
    file_.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

bool FavoriteTransitionStore::sameTrack(const FavoriteTransition::Track& a, const FavoriteTransition::Track& b) {
    return a.id == b.id || (a.audio && b.audio && *a.audio == *b.audio);
}

void FavoriteTransitionStore::sortNewestFirst(std::vector<FavoriteTransition>& list) {
    std::ranges::stable_sort(list, [](const FavoriteTransition& a, const FavoriteTransition& b) { return a.saved > b.saved; });
}

FavoriteTransitionStore::Change FavoriteTransitionStore::remember(const FavoriteTransition& transition) {
    FavoriteTransition copy = transition;
    copy.saved = FavoriteTransition::wholeSeconds(copy.saved);
    Change change;
    const auto found = std::ranges::find_if(transitions_, [&](const FavoriteTransition& t) {
        return sameTrack(t.from, copy.from) && sameTrack(t.to, copy.to);
    });
    if (found != transitions_.end()) {
        const FavoriteTransition previous = *found;
        copy.id = previous.id;
        if (copy.note.isEmpty())
            copy.note = previous.note;
        if (copy.points == FavoriteTransition::Points::none && previous.points != FavoriteTransition::Points::none) {
            copy.exit = previous.exit;
            copy.entry = previous.entry;
            copy.points = previous.points;
        }
        if (!copy.style)
            copy.style = previous.style;
        transitions_.erase(found);
        change.previous = previous;
    }
    transitions_.insert(transitions_.begin(), copy);
    if (transitions_.size() > kLimit)
        transitions_.resize(kLimit);
    change.saved = copy;
    persist();
    emit transitionsChanged();
    return change;
}

void FavoriteTransitionStore::undo(const Change& change) {
    std::erase_if(transitions_, [&](const FavoriteTransition& t) { return t.id == change.saved.id; });
    if (change.previous) {
        transitions_.insert(transitions_.begin(), *change.previous);
        sortNewestFirst(transitions_);
    }
    persist();
    emit transitionsChanged();
}

void FavoriteTransitionStore::remove(const QUuid& id) {
    if (std::erase_if(transitions_, [&](const FavoriteTransition& t) { return t.id == id; }) == 0)
        return;
    persist();
    emit transitionsChanged();
}

} // namespace marovelle
