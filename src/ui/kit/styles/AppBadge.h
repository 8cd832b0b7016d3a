#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// The application's badge at any size: a rounded tile in the accent gradient with a record on
// it and a round download mark in its corner.
class AppBadge : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)

public:
    explicit AppBadge(QQuickItem* parent = nullptr);

    bool dark() const { return m_dark; }
    void setDark(bool dark);

    void paint(QPainter* painter) override;
    // The badge of edge `size` into `painter` at its origin.
    static void draw(QPainter& painter, double size, bool dark);

signals:
    void darkChanged();

private:
    bool m_dark = true;
};

}  // namespace marovelle
