#include "app/RekordboxImportPanel.h"

#include "app/UIState.h"
#include "audio/engine/Feedback.h"
#include "library/formats/RekordboxLibrary.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"
#include "text/TextLookup.h"

namespace marovelle {

RekordboxImportPanel::RekordboxImportPanel(UIState& ui, LibraryManager& library, BackgroundWork& work, QObject* parent)
    : QObject(parent), m_ui(&ui), m_library(library), m_work(work) {}

QString RekordboxImportPanel::message() const {
    return localizedText(QStringLiteral("Wähl die XML, die rekordbox exportiert hat."));
}

QString RekordboxImportPanel::acceptLabel() const { return localizedText(QStringLiteral("Öffnen")); }

QStringList RekordboxImportPanel::nameFilters() const {
    return {localizedText(QStringLiteral("rekordbox-Sammlung ({0})"), {QStringLiteral("*.xml")})};
}

QString RekordboxImportPanel::resultMessage(const RekordboxResult& result) {
    const std::pair<int, const char16_t*> lines[] = {
        {result.imported, u"{0} neue Titel werden übernommen und gemessen"},
        {result.updated, u"{0} Titel haben Cues, Raster oder Bewertung bekommen"},
        {result.playlists, u"{0} Playlists angelegt"},
        {result.folders, u"{0} Ordner angelegt"},
    };
    QStringList shown;
    for (const auto& [count, key] : lines) {
        if (count >= 1)
            shown << localizedText(QString::fromUtf16(key), {QString::number(count)});
    }
    if (shown.isEmpty())
        return localizedText(QStringLiteral("Es gab nichts Neues zu übernehmen."));
    return shown.join(QStringLiteral(" · "));
}

void RekordboxImportPanel::open(const QUrl& file) {
    if (!file.isLocalFile())
        return;
    m_work.run(
        BackgroundWork::Priority::normal,
        [path = file.toLocalFile()]() -> std::expected<RekordboxLibrary, RekordboxLibrary::ReadError> {
            auto collection = RekordboxLibrary::readFile(path);
            // A collection without tracks has nothing to take over: not what rekordbox exports.
            if (collection && collection->tracks.empty())
                return std::unexpected(RekordboxLibrary::ReadError{RekordboxLibrary::ReadError::notRekordbox, {}});
            return collection;
        },
        this,
        [this](const std::expected<RekordboxLibrary, RekordboxLibrary::ReadError>& collection) {
            if (!collection) {
                if (m_ui)
                    m_ui->showToast(QStringLiteral("exclamationmark.triangle"), collection.error().description());
            } else {
                Feedback::play(Feedback::Kind::confirm);
                // Every option, as the sheet starts with them.
                const RekordboxResult result = m_library.importRekordbox(*collection, RekordboxOptions());
                if (m_ui)
                    m_ui->showToast(QStringLiteral("checkmark.seal.fill"), resultMessage(result));
            }
            emit finished();
        });
}

}  // namespace marovelle
