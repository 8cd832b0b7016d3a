#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// The colours of the ambient backdrop's three mesh layers: a tint layer (only with a tint),
// the base layer and the livelier active layer. Light schemes get stronger colours.
class AmbientBackdropLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY changed)  // transparent: none
    Q_PROPERTY(bool hasTint READ hasTint NOTIFY changed)
    Q_PROPERTY(QVariantList tintColors READ tintColors NOTIFY changed)
    Q_PROPERTY(QVariantList baseColors READ baseColors NOTIFY changed)
    Q_PROPERTY(QVariantList activeColors READ activeColors NOTIFY changed)

public:
    using QObject::QObject;

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint);
    bool hasTint() const { return m_tint.alpha() > 0; }

    // 0.6 dark, 0.75 light.
    double strength() const { return m_dark ? 0.6 : 0.75; }
    QVariantList tintColors() const;
    QVariantList baseColors() const;
    QVariantList activeColors() const;

signals:
    void changed();

private:
    bool m_dark = true;
    QColor m_tint = Qt::transparent;
};

}  // namespace marovelle
