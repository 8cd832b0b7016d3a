#include "app/RekordboxExportPanel.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/UIState.h"
#include "library/model/ComposedMessage.h"
#include "text/TextLookup.h"

namespace marovelle {

RekordboxExportPanel::RekordboxExportPanel(UIState& ui, Write write, QObject* parent)
    : QObject(parent), m_ui(&ui), m_write(std::move(write)) {}

QUrl RekordboxExportPanel::proposedFile() const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("Marovelle.xml")));
}

QStringList RekordboxExportPanel::nameFilters() const {
    return {localizedText(QStringLiteral("rekordbox-Sammlung ({0})"), {QStringLiteral("*.xml")})};
}

void RekordboxExportPanel::save(const QUrl& file) {
    if (!m_write || !file.isLocalFile())
        return;
    const QString path = file.toLocalFile();
    m_write(path, [ui = m_ui, name = QFileInfo(path).fileName()](std::expected<void, QString> written) {
        if (!ui)
            return;
        if (written)
            ui->showToast(QStringLiteral("checkmark.circle"),
                          ComposedMessage().literal(QStringLiteral("Für rekordbox gesichert: ")).appendLocalizedStringArgument(name).finish());
        else
            ui->showToast(QStringLiteral("exclamationmark.triangle"),
                          ComposedMessage().literal(QStringLiteral("Sichern fehlgeschlagen: ")).appendLocalizedStringArgument(written.error()).finish());
    });
}

}  // namespace marovelle
