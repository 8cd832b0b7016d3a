// The rekordbox reader and import with hostile collections: nesting far past the limit,
// trees at the limit, very wide trees, an element with a huge number of attributes, and
// deep nesting of unknown elements. Time per read (and per import plan where the
// collection reads), and the growth of peak memory while reading, which must stay in
// proportion to the file.
//
// Peak memory is the process's VmHWM, so each case is read again from a file in a fresh
// run of this program ("--measure-memory <file>").

#include <benchmark/benchmark.h>

#include "ProcessFigures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "library/formats/RekordboxImport.h"
#include "library/formats/RekordboxLibrary.h"

using namespace marovelle;

namespace {

QByteArray repeated(const QByteArray& piece, int times) {
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

const QByteArray head = "<DJ_PLAYLISTS><COLLECTION><TRACK TrackID=\"1\" Location=\"file://localhost/a.mp3\"/>"
                        "</COLLECTION><PLAYLISTS><NODE Type=\"0\" Name=\"ROOT\">";
const QByteArray tail = "</NODE></PLAYLISTS></DJ_PLAYLISTS>";
const QByteArray playlist = "<NODE Type=\"1\" Name=\"p\"><TRACK Key=\"1\"/></NODE>";

// Each case is a document of a few MB.
const std::map<std::string, std::function<QByteArray()>>& cases() {
    static const std::map<std::string, std::function<QByteArray()>> all{
        // 200,000 folders inside each other: refused at the 65th level.
        {"nested_200000", [] { return head + repeated("<NODE Name=\"f\">", 200000) + repeated("</NODE>", 200000) + tail; }},
        // Chains as deep as allowed, each ending in a playlist.
        {"chains_at_limit",
         [] {
             const QByteArray chain = repeated("<NODE Name=\"f\">", 62) + playlist + repeated("</NODE>", 62);
             return head + repeated(chain, 1000) + tail;
         }},
        // 100,000 folders side by side, a playlist in each.
        {"wide_100000", [] { return head + repeated("<NODE Name=\"f\">" + playlist + "</NODE>", 100000) + tail; }},
        // One track with 100,000 attributes.
        {"attributes_100000",
         [] {
             QByteArray track = "<DJ_PLAYLISTS><COLLECTION><TRACK TrackID=\"1\"";
             for (int i = 0; i < 100000; ++i)
                 track += " a" + QByteArray::number(i) + "=\"1\"";
             return track + "/></COLLECTION></DJ_PLAYLISTS>";
         }},
        // 2,000 tracks with as many attributes as allowed.
        {"attributes_at_limit",
         [] {
             QByteArray track = "<TRACK TrackID=\"1\"";
             for (int i = 1; i < RekordboxLibrary::maxAttributes; ++i)
                 track += " a" + QByteArray::number(i) + "=\"1\"";
             track += "/>";
             return "<DJ_PLAYLISTS><COLLECTION>" + repeated(track, 2000) + "</COLLECTION></DJ_PLAYLISTS>";
         }},
        // 200,000 unknown elements inside each other.
        {"unknown_nested_200000",
         [] { return "<DJ_PLAYLISTS>" + repeated("<x>", 200000) + repeated("</x>", 200000) + "</DJ_PLAYLISTS>"; }},
    };
    return all;
}

std::expected<RekordboxLibrary, RekordboxLibrary::ReadError> readBytes(const QByteArray& bytes) {
    QBuffer document;
    document.setData(bytes);
    document.open(QIODevice::ReadOnly);
    return RekordboxLibrary::read(document);
}

// The playlists' import plan over a library that holds the one track.
RekordboxImport importPlaylists(const RekordboxLibrary& collection, const Job& job) {
    RekordboxImportPlan plan;
    plan.matched.push_back({job.id, collection.tracks.front()});
    const RekordboxOptions options{.marks = false, .ratings = false, .playlists = true, .files = false};
    return RekordboxImport::make(plan, collection, options, {job}, {}, {}, {}, Date(0));
}

void BM_Read(benchmark::State& state, const std::string& name) {
    const QByteArray bytes = cases().at(name)();
    bool readable = false;
    for (auto _ : state) {
        const auto library = readBytes(bytes);
        readable = library.has_value();
        benchmark::DoNotOptimize(library);
    }
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["readable"] = readable;

    // The child reads the document from a file, as the import does, so that nothing but the
    // read raises its peak.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("collection.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the document");
        return;
    }
    file.close();
    const auto child = bench::runChild(bench::thisProgram(), {QStringLiteral("--measure-memory"), path});
    state.counters["peak_growth_MiB"] = child.ok ? child.output.trimmed().toDouble() : -1;
}

void BM_ImportPlan(benchmark::State& state, const std::string& name) {
    const auto library = readBytes(cases().at(name)());
    if (!library) {
        state.SkipWithError("not readable");
        return;
    }
    Job job;
    for (auto _ : state) {
        const auto changes = importPlaylists(*library, job);
        benchmark::DoNotOptimize(changes);
        state.counters["new_folders"] = double(changes.newFolders.size());
        state.counters["new_playlists"] = double(changes.newPlaylists.size());
    }
}

// The child: VmHWM growth from just before the read to just after.
int measureMemory(const QString& path) {
    const double before = bench::peakMiB();
    const auto library = RekordboxLibrary::readFile(path);
    benchmark::DoNotOptimize(library);
    std::printf("%.1f\n", bench::peakMiB() - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--measure-memory") == 0)
        return measureMemory(QString::fromLocal8Bit(argv[2]));
    for (const auto& [name, make] : cases()) {
        benchmark::RegisterBenchmark(("BM_Read/" + name).c_str(), BM_Read, name)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_ImportPlan/" + name).c_str(), BM_ImportPlan, name)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
