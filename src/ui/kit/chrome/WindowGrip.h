#pragma once

#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// An area that behaves like a title bar for screens that draw their own top bar: dragging it
// moves the window, a double click switches full screen on or off. Clicks on the bar's
// controls (`occupied`) go through to them.
class WindowGrip : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QQuickItem*> occupied READ occupied WRITE setOccupied NOTIFY occupiedChanged)
    Q_PROPERTY(QString toolTip READ toolTip CONSTANT)

public:
    explicit WindowGrip(QQuickItem* parent = nullptr);

    QList<QQuickItem*> occupied() const;
    void setOccupied(const QList<QQuickItem*>& items);
    QString toolTip() const;

    // Inside the grip and outside every control.
    bool contains(const QPointF& point) const override;
    // The window a double click toggles, and the toggle itself.
    static void toggleFullScreen(QWindow* window);

    int fullScreenToggles() const { return m_toggles; }

signals:
    void occupiedChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QList<QPointer<QQuickItem>> m_occupied;
    int m_toggles = 0;
};

}  // namespace marovelle
