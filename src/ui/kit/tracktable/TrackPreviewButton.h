#pragma once

#include <QColor>
#include <QString>

#include <functional>

#include "ui/kit/LayerHostView.h"

class QPropertyAnimation;

namespace marovelle {

// A row's prelisten button: a coloured symbol on a rounded plate whose look the cell sets
// for each prelisten state.
class TrackPreviewButton : public LayerHostView {
    Q_OBJECT
public:
    explicit TrackPreviewButton(QQuickItem* parent = nullptr);

    void setGlyph(const QString& symbol, const QColor& colour);
    void setPlate(const QColor& colour);
    // The short spring of a press, unless motion is reduced.
    void bounce();

    QString symbol() const { return m_symbol; }
    QColor glyphColour() const { return m_colour; }
    QColor plate() const { return m_plate; }

    std::function<void()> onPress;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_symbol;
    QColor m_colour;
    QColor m_plate;
    QPropertyAnimation* m_press = nullptr;
};

}  // namespace marovelle
