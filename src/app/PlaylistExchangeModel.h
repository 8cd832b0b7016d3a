#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

#include "library/addins/PlaylistExchange.h"

namespace marovelle {

class AddInManager;
class BackgroundWork;
class LibraryManager;

// The playlist-file import sheet: reads a ".marovelleplaylist" file off the main thread,
// lists its tracks with their source links and the add-in that would fetch each, makes a
// user playlist of it, and hands the links of the tracks the library lacks to the add-ins.
// The sheet lives as long as the UI state asks for it; nothing of it survives.
class PlaylistExchangeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the playlist sheet host.")
    Q_PROPERTY(bool reading READ reading NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString fileButtonTitle READ fileButtonTitle NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // Per track in file order: "line" (artist · title), "link" (may be empty), "addIn".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool imported READ imported NOTIFY changed)
    Q_PROPERTY(QString importTitle READ importTitle NOTIFY changed)
    Q_PROPERTY(bool fetching READ fetching NOTIFY changed)
    Q_PROPERTY(bool showsAddInSection READ showsAddInSection NOTIFY changed)
    Q_PROPERTY(bool showsMissingAddInWarning READ showsMissingAddInWarning NOTIFY changed)
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)
    // The sheet's fixed texts: "title", "intro", "done", "addInNotice", "addInButton",
    // "queued", "missingAddIn".
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)

public:
    struct Services {
        LibraryManager& manager;
        AddInManager& addIns;
        BackgroundWork& work;
        // Shows a playlist on the library page.
        std::function<void(const QUuid& playlist)> showPlaylist;
        // Closes the sheet.
        std::function<void()> dismiss;
    };

    PlaylistExchangeModel(Services services, std::optional<QUrl> initialFile, QObject* parent = nullptr);

    // Coming on screen: reads the file it was opened with, unless a file is shown already.
    void appear();
    // Asks the window for the open panel; its choice comes back to `load`.
    Q_INVOKABLE void chooseFile() { emit fileRequested(); }
    Q_INVOKABLE void load(const QUrl& file);
    // Makes the playlist and shows it on the library page; the sheet stays.
    Q_INVOKABLE void importPlaylist();
    // Makes the playlist unless made already (without showing it), then queues the links
    // an add-in takes.
    Q_INVOKABLE void importMissingWithAddIns();
    Q_INVOKABLE void dismiss();

    const std::optional<QUrl>& initialFile() const { return m_initialFile; }
    const std::optional<PlaylistExchange>& exchange() const { return m_exchange; }
    const std::optional<QUuid>& importedID() const { return m_importedID; }
    bool reading() const { return m_reading; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool loaded() const { return m_exchange.has_value(); }
    bool imported() const { return m_importedID.has_value(); }
    bool fetching() const { return m_fetching; }

    // The distinct source links of the file's tracks the library lacks, sorted.
    std::vector<QString> missingSources() const;
    // Those an enabled add-in takes, in the same order.
    std::vector<QString> addInSources() const;

    QString fileButtonTitle() const;
    QString name() const;
    QString summary() const;
    QVariantList rows() const;
    QString importTitle() const;
    bool showsAddInSection() const { return !addInSources().empty(); }
    bool showsMissingAddInWarning() const;
    static QStringList nameFilters();
    static QVariantMap texts();

signals:
    void changed();
    void fileRequested();

private:
    std::optional<QUuid> makePlaylist();

    Services m_services;
    std::optional<QUrl> m_initialFile;
    std::optional<PlaylistExchange> m_exchange;
    std::optional<QString> m_error;
    std::optional<QUuid> m_importedID;
    bool m_fetching = false;
    bool m_reading = false;
    // A read that was overtaken by a later one is dropped.
    quint64 m_generation = 0;
};

}  // namespace marovelle
