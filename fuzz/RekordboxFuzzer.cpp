// Feeds arbitrary bytes to the rekordbox collection reader, the way a chosen XML file
// reaches it, converts every track it accepts into our DJ preparation and plans its
// playlists' import. What the writer can carry (the tracks' texts and locations, the
// folders and playlists) is written and read back to the same collection.
#include "FuzzSupport.h"

#include <QBuffer>
#include <QHash>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "library/formats/RekordboxConversion.h"
#include "library/formats/RekordboxImport.h"
#include "library/formats/RekordboxLibrary.h"

using namespace marovelle;
using fuzz::check;

namespace {

using Library = RekordboxLibrary;

// An attribute after writing and reading: the writer drops control characters but tab,
// line feed and carriage return, and XML reads those three as blanks (a CR LF as one).
QString afterRoundTrip(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    QString out;
    for (const QChar c : std::as_const(text)) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            out += u' ';
        else if (c.unicode() >= 0x20)
            out += c;
    }
    return out;
}

struct Tree {
    std::vector<std::pair<QStringList, QStringList>> playlists;  // path, track keys
    std::vector<QStringList> folders;

    bool operator==(const Tree&) const = default;
};

// The tree as comparable lists: the writer puts folders before playlists, so only the
// sets of paths are kept, not their order among siblings.
Tree treeOf(const Library& library, const std::function<QString(const QString&)>& key) {
    Tree tree;
    for (const auto& playlist : library.playlists) {
        QStringList keys;
        for (const QString& id : playlist.trackIDs) {
            if (const QString k = key(id); !k.isEmpty())
                keys << k;
        }
        QStringList path = library.path(playlist);
        for (QString& name : path)
            name = afterRoundTrip(name);
        tree.playlists.emplace_back(path, keys);
    }
    for (qsizetype i = 0; i < qsizetype(library.folders.size()); ++i) {
        QStringList path = library.folderPath(i);
        for (QString& name : path)
            name = afterRoundTrip(name);
        tree.folders.push_back(path);
    }
    std::sort(tree.playlists.begin(), tree.playlists.end());
    std::sort(tree.folders.begin(), tree.folders.end());
    return tree;
}

struct Children {
    std::vector<std::vector<qsizetype>> folders;    // by parent, the top level last
    std::vector<std::vector<qsizetype>> playlists;  // the same

    explicit Children(const Library& library)
        : folders(library.folders.size() + 1), playlists(library.folders.size() + 1) {
        for (qsizetype i = 0; i < qsizetype(library.folders.size()); ++i)
            folders[slot(library.folders[size_t(i)].parent)].push_back(i);
        for (qsizetype i = 0; i < qsizetype(library.playlists.size()); ++i)
            playlists[slot(library.playlists[size_t(i)].folder)].push_back(i);
    }
    size_t slot(qsizetype folder) const { return folder == Library::topLevel ? folders.size() - 1 : size_t(folder); }
};

std::vector<Library::ExportNode> exportNodes(const Library& library, const Children& children, qsizetype folder,
                                             const QHash<QString, int>& indexOfTrack) {
    std::vector<Library::ExportNode> nodes;
    for (const qsizetype i : children.folders[children.slot(folder)])
        nodes.push_back(Library::ExportNode::makeFolder(library.folders[size_t(i)].name,
                                                         exportNodes(library, children, i, indexOfTrack)));
    for (const qsizetype i : children.playlists[children.slot(folder)]) {
        const auto& playlist = library.playlists[size_t(i)];
        std::vector<int> indices;
        for (const QString& id : playlist.trackIDs) {
            if (const auto found = indexOfTrack.constFind(id); found != indexOfTrack.constEnd())
                indices.push_back(*found);
        }
        nodes.push_back(Library::ExportNode::makePlaylist(playlist.name, std::move(indices)));
    }
    return nodes;
}

void checkRoundTrip(const Library& library) {
    // The writer leaves out folders 32 levels down; such trees are not compared.
    for (qsizetype i = 0; i < qsizetype(library.folders.size()); ++i) {
        if (library.folderPath(i).size() > 32)
            return;
    }
    std::vector<Library::ExportTrack> tracks;
    QHash<QString, int> indexOfTrack;
    for (const auto& track : library.tracks) {
        if (!track.location || indexOfTrack.contains(track.id))
            continue;
        indexOfTrack.insert(track.id, int(tracks.size()));
        Library::ExportTrack out;
        out.path = *track.location;
        out.title = track.name;
        out.artist = track.artist;
        out.album = track.album;
        out.genre = track.genre;
        tracks.push_back(std::move(out));
    }
    QBuffer written;
    written.setData(
        Library::write(tracks, exportNodes(library, Children(library), Library::topLevel, indexOfTrack), QStringLiteral("1")));
    check(written.open(QIODevice::ReadOnly));
    const auto again = Library::read(written);
    check(again.has_value());
    check(again->tracks.size() == tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        const auto& back = again->tracks[i];
        check(back.id == QString::number(i + 1));
        check(back.location == tracks[i].path);
        check(back.name == afterRoundTrip(tracks[i].title));
        check(back.artist == afterRoundTrip(tracks[i].artist));
        check(back.album == afterRoundTrip(tracks[i].album));
        check(back.genre == afterRoundTrip(tracks[i].genre));
    }
    const auto writtenKey = [&](const QString& id) {
        const auto found = indexOfTrack.constFind(id);
        return found == indexOfTrack.constEnd() ? QString() : QString::number(*found + 1);
    };
    check(treeOf(*again, [](const QString& key) { return key; }) == treeOf(library, writtenKey));
}

// A written collection of some size, with a deep folder chain.
fuzz::Seeds seeds() {
    std::vector<Library::ExportTrack> tracks;
    for (int i = 0; i < 2000; ++i) {
        Library::ExportTrack t;
        t.path = QStringLiteral("/Music/Artist %1/Track & \"%2\".mp3").arg(i % 40).arg(i);
        t.title = QStringLiteral("Track %1 – Ä").arg(i);
        t.artist = QStringLiteral("Artist %1").arg(i % 40);
        t.bpm = 120 + i % 10;
        t.rating = i % 7;
        t.duration = 200 + i;
        DJMemory memory;
        memory.cuePoint = 0.5;
        memory.hotCues[0] = 1.0;
        memory.hotCues[1] = 10.0;
        memory.bpm = 128;
        memory.gridOffset = 0.1;
        t.memory = memory;
        tracks.push_back(std::move(t));
    }
    Library::ExportNode deepest = Library::ExportNode::makePlaylist(QStringLiteral("Deep"), {0, 1, 2});
    for (int level = 0; level < 30; ++level)
        deepest = Library::ExportNode::makeFolder(QStringLiteral("Level %1").arg(level), {std::move(deepest)});
    std::vector<int> all(tracks.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    const std::vector<Library::ExportNode> nodes{std::move(deepest),
                                                  Library::ExportNode::makePlaylist(QStringLiteral("All"), all)};
    return {{QStringLiteral("written.xml"), Library::write(tracks, nodes, QStringLiteral("1"))}};
}

}  // namespace

MAROVELLE_FUZZ_APPLICATION_WITH_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QBuffer document;
    document.setData(fuzz::bytes(data, size));
    check(document.open(QIODevice::ReadOnly));
    const auto library = Library::read(document);
    if (!library)
        return 0;
    for (const auto& track : library->tracks) {
        (void)track.djMemory(0.0);
        (void)track.djMemory(0.026);
    }
    if (!library->tracks.empty()) {
        Job job;
        RekordboxImportPlan plan;
        plan.matched.push_back({job.id, library->tracks.front()});
        (void)RekordboxImport::make(plan, *library, {}, {job}, {}, {}, {}, Date(0));
    }
    checkRoundTrip(*library);
    return 0;
}
