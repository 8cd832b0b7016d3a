#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <optional>

namespace marovelle {

class UIState;

// The main window's sheets, each driven by one field of the UI state. While the launch intro
// plays every sheet reads as closed (so a request made then opens once the intro is gone);
// closing writes the field back at any time. One sheet shows at a time, the first in the
// table's order; the sheets whose views exist elsewhere (the playlist sheet host) are left
// to them, the others show their frame until their views come.
class MainWindowSheets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application.")
    Q_PROPERTY(bool launchReady READ launchReady WRITE setLaunchReady NOTIFY changed)
    Q_PROPERTY(int current READ currentIndex NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString closeTitle READ closeTitle CONSTANT)

public:
    enum Sheet { settings, relink, backups, playlistPrompt, folderPrompt, smartPlaylistPrompt, playlistSheet,
                 tagEditor, whatsNew, setup, rekordbox, smartTagging, profile, account };
    static constexpr std::array<Sheet, 14> allSheets{settings,  relink,   backups,   playlistPrompt, folderPrompt,
                                                     smartPlaylistPrompt, playlistSheet, tagEditor, whatsNew,
                                                     setup,     rekordbox, smartTagging, profile, account};

    MainWindowSheets(UIState& ui, QObject* parent = nullptr);

    // Whether the UI state asks for the sheet.
    static bool requested(Sheet sheet, const UIState& ui);
    // The sheet's binding: what the UI state asks for, once the launch is ready.
    static bool presented(Sheet sheet, const UIState& ui, bool launchReady) { return launchReady && requested(sheet, ui); }
    // Writes false or none back.
    static void close(Sheet sheet, UIState& ui);
    static QString titleOf(Sheet sheet);
    // Whether the sheet's view lives elsewhere.
    static bool hostedElsewhere(Sheet sheet) { return sheet == playlistSheet; }

    bool launchReady() const { return m_launchReady; }
    void setLaunchReady(bool ready);
    // The sheet whose frame shows now.
    std::optional<Sheet> current() const;
    int currentIndex() const { return current() ? int(*current()) : -1; }
    QString title() const;
    QString closeTitle() const;

    // The first-run setup's close runs the guided tour's start.
    void setOnSetupClosed(std::function<void()> action) { m_onSetupClosed = std::move(action); }
    Q_INVOKABLE void closeCurrent();

signals:
    void changed();

private:
    UIState& m_ui;
    bool m_launchReady = false;
    std::function<void()> m_onSetupClosed;
};

}  // namespace marovelle
