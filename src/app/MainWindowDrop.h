#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

class LibraryManager;
class MusicImport;
class UIState;

// What is dropped on the main window goes where it belongs: a playlist exchange file or a
// shared-playlist link opens the playlist sheet, a web link goes to the add-ins' link
// import, a local file or folder into the library (a folder with the files directly in it).
class MainWindowDrop : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application.")

public:
    MainWindowDrop(UIState& ui, LibraryManager& manager, MusicImport& music, QObject* parent = nullptr);

    Q_INVOKABLE void openDroppedURL(const QUrl& url);
    // Several dropped items, each on its own way; the music among them as one import.
    Q_INVOKABLE void openDroppedURLs(const QList<QUrl>& urls);
    // A dropped text: a share link opens its playlist, anything else goes to the add-ins'
    // link import (the store finds the links in it).
    Q_INVOKABLE void openDroppedText(const QString& text);

private:
    UIState& m_ui;
    LibraryManager& m_manager;
    MusicImport& m_music;
};

}  // namespace marovelle
