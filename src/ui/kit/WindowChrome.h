#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// The main window's band above the content, shared by the root view (which offers the
// inset it sees) and the pages (which leave it free), and whether a window is being resized
// by hand. The window manager's own title bar lies outside the window, so the band starts
// empty.
class WindowChrome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application owns the one window chrome.")
    Q_PROPERTY(double topInset READ topInset NOTIFY topInsetChanged)
    Q_PROPERTY(bool isResizing READ isResizing WRITE setResizing)

public:
    using QObject::QObject;

    double topInset() const { return m_topInset; }
    bool isResizing() const { return m_resizing; }
    // Not announced: nobody redraws for it.
    void setResizing(bool resizing) { m_resizing = resizing; }

    // Takes a new inset unless a resize runs, it is not a positive number, or it differs by
    // half a point or less. True when taken.
    Q_INVOKABLE bool offerTopInset(double inset);

signals:
    void topInsetChanged();

private:
    double m_topInset = 0;
    bool m_resizing = false;
};

}  // namespace marovelle
