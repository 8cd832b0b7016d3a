#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <expected>
#include <functional>

namespace marovelle {

class BackgroundWork;
class LibraryManager;
class UIState;

// "Für rekordbox exportieren …": the menu asks for the save panel, the main window shows it,
// and the chosen file is handed to the library's writer; the outcome is told in a toast.
class RekordboxExportPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application.")
    Q_PROPERTY(QUrl proposedFile READ proposedFile CONSTANT)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)

public:
    // Writes the library as a rekordbox collection to the file; calls `done` on the main
    // thread with nothing or the reason it failed.
    using Write = std::function<void(const QString& file, std::function<void(std::expected<void, QString>)> done)>;

    RekordboxExportPanel(UIState& ui, Write write, QObject* parent = nullptr);

    // The library's writer: the document is built on the main thread, where the library
    // lives, and written atomically on the background service. `done` is called on the
    // thread of `context` and not at all once it is gone.
    static Write libraryWriter(LibraryManager& library, BackgroundWork& work, QObject* context);
    // The application's version, or "2.30.0" when it has none.
    static QString versionText();

    // Whether there is a writer to hand the file to.
    bool available() const { return bool(m_write); }
    QUrl proposedFile() const;
    QStringList nameFilters() const;

    void choose() { emit requested(); }
    Q_INVOKABLE void save(const QUrl& file);

signals:
    void requested();

private:
    QPointer<UIState> m_ui;
    Write m_write;
};

}  // namespace marovelle
