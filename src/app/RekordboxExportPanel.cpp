#include "app/RekordboxExportPanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/UIState.h"
#include "audio/engine/Feedback.h"
#include "library/model/ComposedMessage.h"
#include "library/store/LibraryManager.h"
#include "platform/work/BackgroundWork.h"
#include "text/TextLookup.h"

namespace marovelle {

RekordboxExportPanel::RekordboxExportPanel(UIState& ui, Write write, QObject* parent)
    : QObject(parent), m_ui(&ui), m_write(std::move(write)) {}

RekordboxExportPanel::Write RekordboxExportPanel::libraryWriter(LibraryManager& library, BackgroundWork& work,
                                                               QObject* context) {
    return [&library, &work, context = QPointer<QObject>(context)](const QString& file, auto done) {
        if (!context)
            return;
        QByteArray bytes = library.rekordboxExport(versionText());
        work.run(
            BackgroundWork::Priority::normal,
            [file, bytes = std::move(bytes)]() -> std::expected<void, QString> {
                QSaveFile out(file);
                if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
                    return {};
                return std::unexpected(out.errorString());
            },
            context.data(), std::move(done));
    };
}

QString RekordboxExportPanel::versionText() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("2.30.0") : version;
}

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
        if (written) {
            Feedback::play(Feedback::Kind::confirm);
            ui->showToast(QStringLiteral("checkmark.circle.fill"),
                          ComposedMessage().literal(QStringLiteral("Für rekordbox gesichert: ")).appendLocalizedStringArgument(name).finish());
        } else {
            ui->showToast(QStringLiteral("exclamationmark.triangle"),
                          ComposedMessage().literal(QStringLiteral("Sichern fehlgeschlagen: ")).appendLocalizedStringArgument(written.error()).finish());
        }
    });
}

}  // namespace marovelle
