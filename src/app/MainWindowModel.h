#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

class UIState;

// What the main window shows by the UI state's two mode flags: the library, or the live
// stage of DJ or party mode over it (DJ wins when both are set). The library side stays
// underneath in every mode. Screens not built yet show their empty frame with a way back.
class MainWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application.")
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool liveShown READ liveShown NOTIFY modeChanged)
    Q_PROPERTY(QString stageTitle READ stageTitle NOTIFY modeChanged)
    Q_PROPERTY(QString stageMessage READ stageMessage NOTIFY modeChanged)
    Q_PROPERTY(QString backTitle READ backTitle CONSTANT)
    Q_PROPERTY(QString comingSoon READ comingSoon CONSTANT)

public:
    enum Mode { Library, DJ, Party };
    Q_ENUM(Mode)

    explicit MainWindowModel(UIState& ui, QObject* parent = nullptr);

    static Mode modeFor(bool djMode, bool partyMode);
    Mode mode() const { return m_mode; }
    bool liveShown() const { return m_mode != Library; }
    QString stageTitle() const;
    QString stageMessage() const;
    QString backTitle() const;
    // What the frame of a view not built yet says.
    QString comingSoon() const;

    // Leaves DJ or party mode for the library.
    Q_INVOKABLE void backToLibrary();

signals:
    void modeChanged();

private:
    void follow();

    UIState& m_ui;
    Mode m_mode = Library;
};

}  // namespace marovelle
