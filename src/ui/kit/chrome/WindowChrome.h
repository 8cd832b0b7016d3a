#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QScreen;
class QSettings;
class QWindow;

namespace marovelle {

// The main window's band above the content, shared by the root view (which offers the inset
// it sees) and the pages (which leave it free); whether a window is being resized by hand;
// and the window configurator's process-wide part: the windows configured once, kept on
// their screen when the screens change, and the one-time enlargement.
class WindowChrome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application owns the one window chrome.")
    Q_PROPERTY(double topInset READ topInset NOTIFY topInsetChanged)
    Q_PROPERTY(bool isResizing READ isResizing WRITE setResizing)

public:
    static constexpr const char* enlargedKey = "didUpgradeWindowForSidebar";
    static constexpr int minimumWidth = 1120;
    static constexpr int minimumHeight = 760;

    using QObject::QObject;

    // The window manager's own title bar lies outside the window: the band starts empty.
    double topInset() const { return m_topInset; }
    bool isResizing() const { return m_resizing; }
    // Not announced: nobody redraws for it.
    void setResizing(bool resizing) { m_resizing = resizing; }

    // Takes a new inset unless a resize runs, it is not a positive number, or it differs by
    // half a point or less. True when taken.
    Q_INVOKABLE bool offerTopInset(double inset);

    // The first time a window is seen: the one-time enlargement (recorded in `defaults`),
    // keeping it on screen now and whenever the screens change.
    void configureOnce(QWindow* window, QSettings& defaults);
    bool isConfigured(QWindow* window) const;
    // Moves (and if need be shrinks) the window onto the screen that shows it; not while it
    // is maximised or in full screen.
    void clampToScreen(QWindow* window);

    // The frame a first window grows to, at least 1120 × 760 within the visible area, its top
    // edge and centre kept; none when it is that large already.
    static std::optional<QRect> enlargedFrame(const QRect& frame, const QRect& visible);
    // The frame that fits into the visible area; none when it fits within a point.
    static std::optional<QRect> clampedFrame(const QRect& frame, const QRect& visible);
    // The screen that shows most of `frame`; the first of equals wins.
    static QScreen* screenShowing(const QRect& frame, const QList<QScreen*>& screens);

signals:
    void topInsetChanged();

private:
    double m_topInset = 0;
    bool m_resizing = false;
    QList<QPointer<QWindow>> m_configured;
    bool m_watchingScreens = false;
};

}  // namespace marovelle
