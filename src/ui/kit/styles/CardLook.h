#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// The look of a hoverable, selectable card: base fill, tint over it and border. The card's
// owner keeps `hovered` and `selected` and animates their changes.
class CardLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool highlighted READ highlighted WRITE setHighlighted NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(QColor base READ base NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(double borderWidth READ borderWidth NOTIFY changed)

public:
    using QObject::QObject;

    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool v) { set(m_highlighted, v); }
    bool hovered() const { return m_hovered; }
    void setHovered(bool v) { set(m_hovered, v); }
    bool selected() const { return m_selected; }
    void setSelected(bool v) { set(m_selected, v); }
    bool dark() const { return m_dark; }
    void setDark(bool v) { set(m_dark, v); }

    QColor base() const;
    QColor tint() const;
    QColor border() const;
    double borderWidth() const { return m_selected ? 1.5 : 1; }

signals:
    void changed();

private:
    void set(bool& field, bool value) {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    bool m_highlighted = false;
    bool m_hovered = false;
    bool m_selected = false;
    bool m_dark = true;
};

}  // namespace marovelle
