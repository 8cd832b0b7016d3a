#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

class LibraryManager;
class UIState;

// Adding one's own music: the menu asks for the file panel or the folder panel, the main
// window shows it, and what the user took comes back here, goes into the library's import
// queue (folders with everything below them) and is announced in a toast.
class MusicImport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application.")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString acceptLabel READ acceptLabel CONSTANT)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)
    // Where the panels open first: the desktop's music folder.
    Q_PROPERTY(QUrl startFolder READ startFolder CONSTANT)

public:
    MusicImport(LibraryManager& manager, UIState& ui, QObject* parent = nullptr);

    QString message() const;
    QString acceptLabel() const;
    // The audio files the import takes, then every file.
    QStringList nameFilters() const;
    QUrl startFolder() const;

    // Asks the window for a panel.
    void chooseFiles() { emit filesRequested(); }
    void chooseFolder() { emit folderRequested(); }

    // What the user took in a panel; an empty choice does nothing. Returns how many files
    // were queued. A folder brings everything below it, or with `deep` false (a drop) only
    // the files directly in it.
    Q_INVOKABLE int take(const QList<QUrl>& chosen, bool deep = true);

signals:
    void filesRequested();
    void folderRequested();

private:
    QPointer<LibraryManager> m_manager;
    QPointer<UIState> m_ui;
};

}  // namespace marovelle
