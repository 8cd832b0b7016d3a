#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "library/formats/RekordboxImport.h"

namespace marovelle {

class BackgroundWork;
class LibraryManager;
class UIState;

// "Aus rekordbox übernehmen …" while the rekordbox sheet is not there: the main window's
// open panel picks a collection file, which is read off the main thread and taken over
// into the library with every option set; a toast tells what came of it.
class RekordboxImportPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application.")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString acceptLabel READ acceptLabel CONSTANT)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)

public:
    RekordboxImportPanel(UIState& ui, LibraryManager& library, BackgroundWork& work, QObject* parent = nullptr);

    QString message() const;
    QString acceptLabel() const;
    QStringList nameFilters() const;

    // Asks the window for the open panel.
    void choose() { emit requested(); }
    // The chosen collection; the outcome arrives later as a toast and `finished`.
    Q_INVOKABLE void open(const QUrl& file);

    // The lines of the counts that are at least 1, joined with " · ".
    static QString resultMessage(const RekordboxResult& result);

signals:
    void requested();
    void finished();

private:
    QPointer<UIState> m_ui;
    LibraryManager& m_library;
    BackgroundWork& m_work;
};

}  // namespace marovelle
