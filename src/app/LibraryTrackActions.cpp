#include "app/LibraryTrackActions.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/library/LibraryFilter.h"
#include "ui/library/SmartCrate.h"
#include "app/UIState.h"
#include "audio/engine/companions/MusicalKey.h"
#include "audio/engine/Feedback.h"
#include "library/formats/AudioFileCollection.h"
#include "library/maintenance/LibraryArtist.h"
#include "library/model/ComposedMessage.h"
#include "library/model/Formatting.h"
#include "library/playlists/TrackQuery.h"
#include "library/playlists/TrackSort.h"
#include "library/store/LibraryFeed.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"

namespace marovelle {

namespace {

bool isInProgress(const Job& j) {
    switch (j.state.kind) {
        case Job::State::queued:
        case Job::State::resolving:
        case Job::State::downloading:
        case Job::State::converting: return true;
        default: return false;
    }
}

bool isFinishedWithFile(const Job& j) {
    return j.state.kind == Job::State::done && !j.fileMissing && j.outputPath.has_value();
}

std::vector<QUuid> idsOf(const std::vector<Job>& tracks) {
    std::vector<QUuid> ids;
    ids.reserve(tracks.size());
    for (const Job& j : tracks)
        ids.push_back(j.id);
    return ids;
}

// "„title“" set into the text around it, as one lookup key with a placeholder.
QString quoted(const QString& before, const QString& title, const QString& after) {
    return ComposedMessage().literal(before).appendLocalizedStringArgument(title).literal(after).finish();
}

QString counted(qint64 count, const QString& after) {
    return ComposedMessage().appendLocalizedIntArgument(count).literal(after).finish();
}

// Two quoted values, or a count and a quoted value.
QString countedIn(qint64 count, const QString& middle, const QString& name, const QString& after) {
    return ComposedMessage()
        .appendLocalizedIntArgument(count)
        .literal(middle)
        .appendLocalizedStringArgument(name)
        .literal(after)
        .finish();
}

QString quotedIn(const QString& title, const QString& middle, const QString& name, const QString& after) {
    return ComposedMessage()
        .literal(QStringLiteral("„"))
        .appendLocalizedStringArgument(title)
        .literal(middle)
        .appendLocalizedStringArgument(name)
        .literal(after)
        .finish();
}

void revealWithFileManager(const std::vector<QUrl>& urls) {
    if (urls.empty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service)) {
        QStringList uris;
        for (const QUrl& url : urls)
            uris << url.toString(QUrl::FullyEncoded);
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        call << uris << QString();
        bus.asyncCall(call);
        return;
    }
    // Without a file manager service the folder of the first file is the best we can show.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(urls.front().toLocalFile()).absolutePath()));
}

}  // namespace

LibraryTrackActions::Workspace LibraryTrackActions::Workspace::system() {
    return {[](const QUrl& url) { QDesktopServices::openUrl(url); }, revealWithFileManager};
}

// ---------------------------------------------------------------- shared conventions

void LibraryTrackActions::playPulse() const { Feedback::play(Feedback::Kind::press); }

bool LibraryTrackActions::confirm(const QString& message, const QString& explanation, const QString& button) const {
    return confirmer && confirmer(message, explanation, button);
}

void LibraryTrackActions::showToast(const QString& icon, const QString& text, std::function<void()> undo) const {
    if (ui)
        ui->showToast(icon, text, std::nullopt, std::move(undo));
}

std::vector<Job> LibraryTrackActions::playable() const {
    if (feed)
        return feed->playable().toVector();
    std::vector<Job> jobs;
    if (manager) {
        for (const Job& j : manager->jobs()) {
            if (j.isPlayable())
                jobs.push_back(j);
        }
    }
    return jobs;
}

// ---------------------------------------------------------------- queue

void LibraryTrackActions::queueTracks(const std::vector<Job>& tracks, bool next) const {
    if (!player)
        return;
    const std::optional<QUuid> current = player->current() ? std::optional(player->current()->id) : std::nullopt;
    std::vector<Player::Track> kept;
    for (const Job& j : tracks) {
        // Play next leaves the running track where it is.
        if (j.isPlayable() && !(next && current == j.id))
            kept.push_back(Player::Track::from(j));
    }
    if (kept.empty())
        return;
    playPulse();
    if (!current) {
        player->play(kept.front(), kept, Player::QueueSource{Player::QueueSource::library, {}},
                     localizedText(QStringLiteral("Warteschlange")));
        showToast(QStringLiteral("play.fill"), quoted(QStringLiteral("Läuft: „"), kept.front().title, QStringLiteral("“")));
        return;
    }
    const Player::QueueSnapshot snapshot = player->queueSnapshot();
    if (next) {
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            player->playNext(*it);
    } else {
        for (const Player::Track& t : kept)
            player->enqueue(t);
    }
    std::vector<QUuid> inserted;
    for (const Player::Track& t : kept)
        inserted.push_back(t.id);
    QString text;
    if (next)
        text = kept.size() == 1 ? quoted(QStringLiteral("Als Nächstes: „"), kept.front().title, QStringLiteral("“"))
                                : counted(qint64(kept.size()), QStringLiteral(" Titel als Nächstes"));
    else
        text = kept.size() == 1
                   ? quoted(QStringLiteral("In der Warteschlange: „"), kept.front().title, QStringLiteral("“"))
                   : counted(qint64(kept.size()), QStringLiteral(" Titel in der Warteschlange"));
    QPointer<Player> target(player);
    showToast(next ? QStringLiteral("text.line.first.and.arrowtriangle.forward") : QStringLiteral("text.append"), text,
              [target, snapshot, inserted] {
                  if (!target)
                      return;
                  for (const QUuid& id : inserted)
                      target->undoQueueChange(snapshot, id);
              });
}

void LibraryTrackActions::playNext(const std::vector<Job>& tracks) const { queueTracks(tracks, true); }

void LibraryTrackActions::addToQueue(const std::vector<Job>& tracks) const { queueTracks(tracks, false); }

// ---------------------------------------------------------------- playlists

void LibraryTrackActions::addToPlaylist(const std::vector<Job>& tracks, const UserPlaylist& playlist) const {
    if (!manager)
        return;
    const int added = manager->addTracks(idsOf(tracks), playlist.id);
    playPulse();
    const QString closing = QStringLiteral("“");
    if (added == 0) {
        const QString text = tracks.size() == 1
                                 ? quoted(QStringLiteral("Steht schon in „"), playlist.name, closing)
                                 : quoted(QStringLiteral("Alle stehen schon in „"), playlist.name, closing);
        showToast(QStringLiteral("checkmark"), text);
        return;
    }
    QString text;
    if (tracks.size() == 1)
        text = quoted(QStringLiteral("Zu „"), playlist.name, QStringLiteral("“ hinzugefügt"));
    else if (added == 1)
        text = quoted(QStringLiteral("1 Titel zu „"), playlist.name, closing);
    else
        text = countedIn(added, QStringLiteral(" Titel zu „"), playlist.name, closing);
    showToast(QStringLiteral("text.badge.plus"), text);
}

void LibraryTrackActions::newPlaylist(const std::vector<Job>& tracks) const {
    if (ui)
        ui->setPlaylistPrompt(PlaylistPrompt::creating(idsOf(tracks)));
}

bool LibraryTrackActions::removeFromPlaylist(const std::vector<Job>& tracks, const QUuid& playlistID,
                                             bool askFirst) const {
    if (tracks.empty() || !manager)
        return false;
    const std::optional<UserPlaylist> playlist = manager->playlist(playlistID);
    if (!playlist)
        return false;
    if (askFirst) {
        const QString message =
            tracks.size() == 1
                ? quotedIn(tracks.front().title, QStringLiteral("“ aus „"), playlist->name, QStringLiteral("“ entfernen?"))
                : countedIn(qint64(tracks.size()), QStringLiteral(" Titel aus „"), playlist->name,
                            QStringLiteral("“ entfernen?"));
        if (!confirm(message, localizedText(QStringLiteral("In deiner Bibliothek bleibt alles, wie es ist.")),
                     localizedText(QStringLiteral("Aus Playlist entfernen"))))
            return false;
    }
    const std::vector<QUuid> before = playlist->trackIDs;
    manager->removeTracks(idsOf(tracks), playlistID);
    playPulse();
    const QString text =
        tracks.size() == 1
            ? quotedIn(tracks.front().title, QStringLiteral("“ aus „"), playlist->name, QStringLiteral("“ genommen"))
            : countedIn(qint64(tracks.size()), QStringLiteral(" Titel aus „"), playlist->name, QStringLiteral("“ genommen"));
    QPointer<LibraryManager> store(manager);
    showToast(QStringLiteral("minus.circle"), text, [store, playlistID, before] {
        if (!store)
            return;
        // The whole former list comes back; tracks that left the library meanwhile stay out.
        std::vector<UserPlaylist> playlists = store->playlists();
        const auto it = std::ranges::find(playlists, playlistID, &UserPlaylist::id);
        if (it == playlists.end())
            return;
        const auto& present = store->jobsByID();
        std::vector<QUuid> ids;
        for (const QUuid& id : before) {
            if (present.contains(id))
                ids.push_back(id);
        }
        if (ids == it->trackIDs)
            return;
        it->trackIDs = std::move(ids);
        store->setPlaylists(std::move(playlists));
    });
    return true;
}

// ---------------------------------------------------------------- removal and trash

bool LibraryTrackActions::removeFromList(const std::vector<Job>& tracks, bool askFirst) const {
    if (tracks.empty() || !manager)
        return false;
    if (askFirst) {
        const bool one = tracks.size() == 1;
        const QString message = one ? quoted(QStringLiteral("„"), tracks.front().title,
                                             QStringLiteral("“ aus der Liste entfernen?"))
                                    : counted(qint64(tracks.size()), QStringLiteral(" Titel aus der Liste entfernen?"));
        const QString explanation =
            one ? localizedText(QStringLiteral(
                      "Die Datei bleibt, wo sie ist. Gleich danach kannst du es noch rückgängig machen."))
                : localizedText(QStringLiteral(
                      "Die Dateien bleiben, wo sie sind. Gleich danach kannst du es noch rückgängig machen."));
        if (!confirm(message, explanation, localizedText(QStringLiteral("Aus Liste entfernen"))))
            return false;
    }
    const std::vector<QUuid> ids = idsOf(tracks);
    if (player && player->current() && std::ranges::find(ids, player->current()->id) != ids.end())
        player->stop();
    manager->removeFromLibrary(ids);
    // Cancelled imports need no undo offer.
    if (std::ranges::all_of(tracks, isInProgress))
        return true;
    const QString text =
        tracks.size() == 1
            ? quoted(QStringLiteral("„"), tracks.front().title, QStringLiteral("“ aus der Liste genommen"))
            : counted(qint64(tracks.size()), QStringLiteral(" Titel aus der Liste genommen"));
    QPointer<LibraryManager> store(manager);
    showToast(QStringLiteral("xmark.circle"), text, [store] {
        if (store)
            store->undoRemoval();
    });
    return true;
}

void LibraryTrackActions::moveToTrash(const std::vector<Job>& tracks) const {
    if (!manager)
        return;
    std::vector<Job> kept;
    std::ranges::copy_if(tracks, std::back_inserter(kept), isFinishedWithFile);
    if (kept.empty())
        return;
    const std::vector<QUuid> ids = idsOf(kept);
    const QSet<QUuid> idSet(ids.begin(), ids.end());
    const std::vector<UserPlaylist>& playlists = feed ? feed->playlists() : manager->playlists();
    const auto inPlaylists = std::ranges::count_if(playlists, [&](const UserPlaylist& p) {
        return std::ranges::any_of(p.trackIDs, [&](const QUuid& id) { return idSet.contains(id); });
    });
    const QString ending = inPlaylists == 0   ? QStringLiteral(".")
                           : inPlaylists == 1 ? localizedText(QStringLiteral(" und aus 1 Playlist."))
                                              : ComposedMessage()
                                                    .literal(QStringLiteral(" und aus "))
                                                    .appendLocalizedIntArgument(inPlaylists)
                                                    .literal(QStringLiteral(" Playlists."))
                                                    .finish();
    const bool one = kept.size() == 1;
    const QString message = one ? quoted(QStringLiteral("„"), kept.front().title, QStringLiteral("“ löschen?"))
                                : counted(qint64(kept.size()), QStringLiteral(" Titel löschen?"));
    const QString explanation =
        (one ? localizedText(QStringLiteral("Die Datei kommt in den Papierkorb und der Titel verschwindet aus der Liste"))
             : localizedText(
                   QStringLiteral("Die Dateien kommen in den Papierkorb und die Titel verschwinden aus der Liste"))) +
        ending;
    if (!confirm(message, explanation, localizedText(QStringLiteral("In den Papierkorb"))))
        return;
    if (player && player->current() && idSet.contains(player->current()->id))
        player->stop();
    const int removed = manager->moveToTrash(ids);
    if (removed == 0)
        return;
    playPulse();
    const QString text = one ? quoted(QStringLiteral("„"), kept.front().title, QStringLiteral("“ im Papierkorb"))
                             : counted(removed, QStringLiteral(" Titel im Papierkorb"));
    showToast(QStringLiteral("trash"), text);
}

// ---------------------------------------------------------------- one track in its context

void LibraryTrackActions::play(const Job& track) const {
    if (track.state.kind != Job::State::done || !track.outputPath || track.fileMissing)
        return;
    if (!track.isPlayable()) {
        // Only audio goes to its default application; any other file could be a program or
        // script, so it is only shown in the file manager.
        const QUrl url = QUrl::fromLocalFile(*track.outputPath);
        if (importableAudioExtensions().contains(QFileInfo(*track.outputPath).suffix().toLower())) {
            if (workspace.open)
                workspace.open(url);
        } else if (workspace.reveal) {
            workspace.reveal({url});
        }
        return;
    }
    if (!player || !manager)
        return;
    playPulse();
    if (player->current() && player->current()->id == track.id) {
        if (player->isPlaying())
            player->pause();
        else
            player->resume();
        return;
    }
    const Player::Track clicked = Player::Track::from(track);
    if (userPlaylistID) {
        if (const auto playlist = manager->playlist(*userPlaylistID)) {
            player->play(clicked, Player::Track::fromPlayable(manager->tracks(*playlist)),
                         Player::QueueSource{Player::QueueSource::playlist, *userPlaylistID}, playlist->name);
            return;
        }
    }

    const LibraryFilter filter = ui ? ui->library() : LibraryFilter();
    std::vector<Job> candidates;
    QString name;
    Player::QueueSource source{Player::QueueSource::selection, {}};
    switch (filter.kind) {
        case LibraryFilter::smartPlaylist: {
            const auto smart = manager->smartPlaylist(filter.id);
            if (smart)
                candidates = manager->smartPlaylistMembers(*smart);
            name = smart ? smart->name : localizedText(QStringLiteral("Alle Titel"));
            source = {Player::QueueSource::smartPlaylist, filter.id};
            break;
        }
        case LibraryFilter::smart:
            candidates = SmartCrate::tracks(playable(), player->current(), filter.crate);
            name = SmartCrate::title(filter.crate);
            break;
        case LibraryFilter::artist: {
            const std::vector<LibraryArtist> artists = feed ? feed->artists() : LibraryArtist::group(playable(), true);
            const auto entry = std::ranges::find(artists, filter.text, &LibraryArtist::id);
            if (entry != artists.end())
                candidates = entry->jobs;
            name = track.displayArtist().value_or(localizedText(QStringLiteral("Künstler:innen")));
            break;
        }
        default:
            // The whole playable library in library order, whatever the page searches or sorts.
            player->play(clicked, Player::Track::fromPlayable(manager->jobs()), Player::QueueSource{Player::QueueSource::library, {}},
                         localizedText(QStringLiteral("Alle Titel")));
            return;
    }
    // The queue follows the list as shown: searched, then sorted.
    const QString search = ui ? ui->searchText() : QString();
    if (!search.isEmpty()) {
        const TrackQuery query = TrackQuery::QueryCache::query(search);
        const Date now = Date::now();
        std::erase_if(candidates, [&](const Job& j) { return !query.matches(j, now); });
    }
    if (ui)
        candidates = TrackSort::sort(std::move(candidates), ui->sortAscending(), std::nullopt, std::nullopt, ui->sort());
    player->play(clicked, Player::Track::fromPlayable(candidates), source, name);
}

bool LibraryTrackActions::playFirst(const std::vector<Job>& tracks) const {
    const auto first = std::ranges::find_if(tracks, isFinishedWithFile);
    if (first == tracks.end())
        return false;
    play(*first);
    return true;
}

void LibraryTrackActions::setRating(const std::vector<Job>& tracks, std::optional<int> value) const {
    if (!manager || tracks.empty())
        return;
    const std::optional<int> rating = value && *value >= 1 && *value <= 6 ? value : std::nullopt;
    if (tracks.size() == 1) {
        manager->setRating(tracks.front().id, rating);
        return;
    }
    const std::vector<QUuid> ids = idsOf(tracks);
    const Date now = Date::now();
    manager->updateJobs(QSet<QUuid>(ids.begin(), ids.end()),
                        [&](Job& j) { LibraryManager::applyRating(j, rating, now); });
}

// ---------------------------------------------------------------- import queue

void LibraryTrackActions::cancel(const std::vector<Job>& tracks) const {
    if (!manager)
        return;
    for (const Job& j : tracks) {
        if (isInProgress(j))
            manager->cancelJobs({j.id});
    }
}

void LibraryTrackActions::loadFirst(const std::vector<Job>& tracks) const {
    if (!manager)
        return;
    for (auto it = tracks.rbegin(); it != tracks.rend(); ++it) {
        if (it->state.kind == Job::State::queued)
            manager->moveToFront(it->id);
    }
}

void LibraryTrackActions::loadLast(const std::vector<Job>& tracks) const {
    if (!manager)
        return;
    // Running imports stay where they are: moving one back would stop it.
    for (const Job& j : tracks) {
        if (j.state.kind == Job::State::queued)
            manager->postpone(j.id);
    }
}

void LibraryTrackActions::retry(const std::vector<Job>& tracks) const {
    if (!manager)
        return;
    for (const Job& given : tracks) {
        // The store looks the track up afresh and skips what changed state meanwhile.
        manager->retry(given.id);
    }
}

// ---------------------------------------------------------------- files

void LibraryTrackActions::revealInFinder(const std::vector<Job>& tracks) const {
    std::vector<QUrl> urls;
    for (const Job& j : tracks) {
        if (!j.fileMissing && j.outputPath)
            urls.push_back(QUrl::fromLocalFile(*j.outputPath));
    }
    if (!urls.empty() && workspace.reveal)
        workspace.reveal(urls);
}

void LibraryTrackActions::recheckMissingFiles(std::function<void(int)> done) const {
    if (!manager)
        return;
    std::vector<std::pair<QUuid, QString>> files;
    for (const Job& j : manager->jobs()) {
        if (j.state.kind == Job::State::done && j.outputPath)
            files.emplace_back(j.id, *j.outputPath);
    }
    QPointer<LibraryManager> store(manager);
    QPointer<UIState> shell(ui);
    manager->work().run(BackgroundWork::Priority::normal, [files = std::move(files), store, shell, done = std::move(done)] {
        auto present = std::make_shared<QSet<QUuid>>();
        for (const auto& [id, path] : files) {
            if (QFileInfo::exists(path))
                present->insert(id);
        }
        QObject* context = store.data();
        if (!context)
            return;
        QMetaObject::invokeMethod(
            context,
            [files, present, store, shell, done] {
                if (!store)
                    return;
                QSet<QUuid> ids;
                for (const auto& entry : files)
                    ids.insert(entry.first);
                int found = 0;
                store->updateJobs(ids, [&](Job& j) {
                    if (j.state.kind != Job::State::done || !j.outputPath)
                        return;
                    const bool missing = !present->contains(j.id);
                    if (j.fileMissing && !missing)
                        ++found;
                    j.fileMissing = missing;
                });
                Feedback::play(Feedback::Kind::press);
                if (shell) {
                    if (found == 0)
                        shell->showToast(QStringLiteral("doc.questionmark"),
                                         localizedText(QStringLiteral("Die Datei liegt weiterhin nicht da")));
                    else
                        shell->showToast(QStringLiteral("checkmark.circle"),
                                         counted(found, QStringLiteral(" Titel sind wieder da")));
                }
                if (done)
                    done(found);
            },
            Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------- screen reader

QString LibraryTrackActions::bpmText(AppLanguage::Value language, double bpm) {
    if (!std::isfinite(bpm))
        return QStringLiteral("– BPM");
    const double rounded = std::round(bpm * 10) / 10;
    if (rounded == std::floor(rounded) && std::abs(rounded) < 1e15)
        return QString::number(qint64(rounded)) + QStringLiteral(" BPM");
    const QLocale locale = language == AppLanguage::de ? QLocale(QLocale::German, QLocale::Germany)
                                                       : QLocale(QLocale::English, QLocale::UnitedStates);
    QString text = locale.toString(rounded, 'f', 1);
    if (text.isEmpty())
        text = QString::number(rounded);
    return text + QStringLiteral(" BPM");
}

QStringList LibraryTrackActions::statusWords(const Job& track, RowPlayback playback, AppLanguage::Value language) {
    QStringList words;
    if (playback == RowPlayback::playing)
        words << localizedText(QStringLiteral("spielt gerade"), {}, language);
    else if (playback == RowPlayback::current)
        words << localizedText(QStringLiteral("pausiert"), {}, language);
    if (isInProgress(track)) {
        words << localizedText(QStringLiteral("in Arbeit"), {}, language);
    } else if (track.state.kind == Job::State::cancelled) {
        words << localizedText(QStringLiteral("abgebrochen"), {}, language);
    } else if (track.state.kind == Job::State::done) {
        if (track.fileMissing)
            words << localizedText(QStringLiteral("Datei fehlt"), {}, language);
    } else if (track.state.kind == Job::State::failed) {
        words << localizedText(QStringLiteral("fehlgeschlagen"), {}, language)
              << localizedStoredText(track.state.message, language);
    }
    return words;
}

QString LibraryTrackActions::accessibilityLabel(const Job& track, RowPlayback playback, AppLanguage::Value language) {
    QStringList parts;
    if (!track.title.isEmpty())
        parts << track.title;
    if (const auto artist = track.displayArtist())
        parts << *artist;
    if (track.analysis) {
        if (track.analysis->bpm && *track.analysis->bpm > 0)
            parts << bpmText(language, *track.analysis->bpm);
        if (track.analysis->key && *track.analysis->key >= 0 && *track.analysis->key <= 23)
            parts << MusicalKey{int(*track.analysis->key)}.camelot();
    }
    if (track.rating && *track.rating >= 1 && *track.rating <= 6)
        parts << localizedText(QStringLiteral("Bewertung {0} von 6"), {QString::number(*track.rating)}, language);
    if (track.duration && *track.duration > 0)
        parts << formatPlaytime(*track.duration);
    parts << statusWords(track, playback, language);
    return parts.join(QStringLiteral(", "));
}

}  // namespace marovelle
