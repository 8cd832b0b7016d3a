#pragma once

#include <QString>

#include <optional>

class QQuickItem;

namespace marovelle {

// What a view's tooltip asks of the application's one tooltip bubble.
class TooltipPresenter {
public:
    virtual ~TooltipPresenter() = default;
    // An empty text changes nothing.
    virtual void show(const QString& text, const std::optional<QString>& shortcut, QQuickItem* anchor) = 0;
    // With an anchor only while that anchor owns the bubble.
    virtual void hide(QQuickItem* anchor = nullptr) = 0;
};

}  // namespace marovelle
