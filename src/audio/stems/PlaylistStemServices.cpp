#include "audio/stems/PlaylistStemServices.h"

#include <QHash>

#include <memory>
#include <mutex>

#include "audio/stems/StemFileExport.h"

namespace marovelle {

namespace {

// Planning and writing may run on different background tasks.
struct Planned {
    std::mutex lock;
    QHash<QString, StemFileExport::Source> byFolder;
};

}  // namespace

PlaylistFolderExport::StemServices playlistStemServices(const QString& dataFolder) {
    auto planned = std::make_shared<Planned>();
    PlaylistFolderExport::StemServices services;
    services.cachedSource = [planned, dataFolder](const QString& audioPath) -> std::optional<PlaylistFolderExport::StemSource> {
        const auto source = StemFileExport::source(audioPath, dataFolder);
        if (!source)
            return std::nullopt;
        const std::lock_guard guard(planned->lock);
        planned->byFolder.insert(source->folder, *source);
        return PlaylistFolderExport::StemSource{source->folder, source->metadata.frames};
    };
    services.exportStems = [planned](const PlaylistFolderExport::StemSource& wanted, const QString& folder,
                                     const PlaylistFolderExport::Cancelled& cancelled)
        -> PlaylistFolderExport::Outcome<std::vector<PlaylistFolderExport::StemOutput>> {
        std::optional<StemFileExport::Source> source;
        {
            const std::lock_guard guard(planned->lock);
            if (const auto it = planned->byFolder.constFind(wanted.folder); it != planned->byFolder.cend())
                source = *it;
        }
        if (!source) {
            // Not planned here: the set as it is now, when it still has the planned length.
            auto fresh = StemFileExport::verifiedSource(wanted.folder);
            if (!fresh)
                return std::unexpected(PlaylistFolderExport::Error::withMessage(fresh.error().message));
            if (fresh->metadata.frames != wanted.frames)
                return std::unexpected(
                    PlaylistFolderExport::Error::withMessage(QStringLiteral("The stems changed since the export was planned.")));
            source = *fresh;
        }
        const auto written = StemFileExport::exportStems(*source, folder, cancelled);
        if (!written)
            return std::unexpected(written.error().cancelled ? PlaylistFolderExport::Error::cancellation()
                                                             : PlaylistFolderExport::Error::withMessage(written.error().message));
        std::vector<PlaylistFolderExport::StemOutput> outputs;
        for (const auto& output : *written)
            outputs.push_back({output.url, output.sha256});
        return outputs;
    };
    return services;
}

}  // namespace marovelle
