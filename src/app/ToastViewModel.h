#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace marovelle {

class UIState;

// The toast at the bottom of the main window: the UI state's message with the buttons its
// actions offer. Choosing one runs it and takes the toast away.
class ToastViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application.")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // Per offered action, in this order (undo, open, reveal): {title}.
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)

public:
    // Shows the files a toast refers to in the desktop's file manager.
    using Reveal = std::function<void(const std::vector<QUrl>&)>;

    ToastViewModel(UIState& ui, Reveal reveal, QObject* parent = nullptr);

    bool shown() const;
    QString text() const;
    QVariantList actions() const;

    // Runs the action at that place of `actions` and clears the toast.
    Q_INVOKABLE void choose(int index);

signals:
    void changed();

private:
    struct Offer {
        QString title;
        std::function<void()> run;
    };
    std::vector<Offer> offers() const;

    QPointer<UIState> m_ui;
    Reveal m_reveal;
};

}  // namespace marovelle
