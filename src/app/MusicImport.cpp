#include "app/MusicImport.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

#include "app/UIState.h"
#include "library/formats/AudioFileCollection.h"
#include "library/model/ComposedMessage.h"
#include "library/store/LibraryManager.h"
#include "text/TextLookup.h"

namespace marovelle {

MusicImport::MusicImport(LibraryManager& manager, UIState& ui, QObject* parent)
    : QObject(parent), m_manager(&manager), m_ui(&ui) {}

QString MusicImport::message() const {
    return localizedText(QStringLiteral("Eigene Titel in die Bibliothek übernehmen"));
}

QString MusicImport::acceptLabel() const {
    return localizedText(QStringLiteral("Übernehmen"));
}

QStringList MusicImport::nameFilters() const {
    QStringList extensions = importableAudioExtensions().values();
    std::ranges::sort(extensions);
    QStringList globs;
    for (const QString& extension : extensions)
        globs << QStringLiteral("*.") + extension;
    return {localizedText(QStringLiteral("Audiodateien ({0})"), {globs.join(u' ')}),
            localizedText(QStringLiteral("Alle Dateien ({0})"), {QStringLiteral("*")})};
}

QUrl MusicImport::startFolder() const {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return QUrl::fromLocalFile(QFileInfo(music).isDir() ? music : QDir::homePath());
}

int MusicImport::take(const QList<QUrl>& chosen, bool deep) {
    std::vector<QString> paths;
    for (const QUrl& url : chosen) {
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile());
    }
    if (paths.empty() || !m_manager)
        return 0;
    const int queued = m_manager->importFiles(paths, deep);
    if (!m_ui)
        return queued;
    if (queued == 0) {
        // The store says why: nothing playable chosen, or all of it is there already.
        m_ui->showToast(QStringLiteral("exclamationmark.circle"), m_manager->lastMessageText());
    } else if (queued == 1 && paths.size() == 1 && QFileInfo(paths.front()).isFile()) {
        m_ui->showToast(QStringLiteral("square.and.arrow.down"),
                        ComposedMessage()
                            .literal(QStringLiteral("„"))
                            .appendLocalizedStringArgument(QFileInfo(paths.front()).completeBaseName())
                            .literal(QStringLiteral("“ kommt in die Bibliothek"))
                            .finish());
    } else {
        m_ui->showToast(QStringLiteral("square.and.arrow.down"),
                        ComposedMessage()
                            .appendLocalizedIntArgument(queued)
                            .literal(QStringLiteral(" Titel kommen in die Bibliothek"))
                            .finish());
    }
    return queued;
}

}  // namespace marovelle
