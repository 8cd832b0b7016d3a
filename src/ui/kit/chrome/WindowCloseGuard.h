#pragma once

#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace marovelle {

// Lets a view veto the closing of its own window (close button, keyboard, window menu). It
// is asked first; when it allows the close, the window's own close handlers still may refuse.
// Invisible; placed in content that lives as long as its window.
class WindowCloseGuard : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A function without arguments answering true when the window may close.
    Q_PROPERTY(QJSValue shouldClose READ shouldCloseFunction WRITE setShouldCloseFunction NOTIFY shouldCloseChanged)

public:
    explicit WindowCloseGuard(QQuickItem* parent = nullptr);
    ~WindowCloseGuard() override;

    QJSValue shouldCloseFunction() const { return m_function; }
    void setShouldCloseFunction(const QJSValue& function);
    // For C++ embedders; wins over the QML function.
    std::function<bool()> shouldClose;

    // The decision for the guarded window.
    bool decide();

signals:
    void shouldCloseChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void install(QQuickWindow* window);

    QJSValue m_function;
    QPointer<QQuickWindow> m_window;
};

}  // namespace marovelle
