#pragma once

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// How the kit's four text buttons look in each state: the primary action (gradient), the
// secondary and tinted one (soft), smart tagging (spectrum) and buttons over artwork (glass).
// The button components bind its inputs and draw its outputs.
class ButtonLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Style style READ style WRITE setStyle NOTIFY changed)
    Q_PROPERTY(bool prominent READ prominent WRITE setProminent NOTIFY changed)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY changed)
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY changed)
    Q_PROPERTY(bool pressed READ pressed WRITE setPressed NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)

    Q_PROPERTY(double fontSize READ fontSize NOTIFY changed)
    Q_PROPERTY(int fontWeight READ fontWeight NOTIFY changed)
    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY changed)
    Q_PROPERTY(double padding READ padding NOTIFY changed)
    Q_PROPERTY(double height READ height NOTIFY changed)
    Q_PROPERTY(double radius READ radius NOTIFY changed)  // -1: a capsule
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    // The background: a colour or, when set, a gradient, then white and black washes.
    Q_PROPERTY(QColor fill READ fill NOTIFY changed)
    Q_PROPERTY(QVariantMap fillGradient READ fillGradient NOTIFY changed)
    Q_PROPERTY(double fillGradientOpacity READ fillGradientOpacity NOTIFY changed)
    Q_PROPERTY(QColor hoverWash READ hoverWash NOTIFY changed)
    Q_PROPERTY(QColor pressWash READ pressWash NOTIFY changed)
    Q_PROPERTY(QColor border READ border NOTIFY changed)
    Q_PROPERTY(QVariantMap borderGradient READ borderGradient NOTIFY changed)
    Q_PROPERTY(double borderOpacity READ borderOpacity NOTIFY changed)
    Q_PROPERTY(double borderWidth READ borderWidth NOTIFY changed)
    Q_PROPERTY(bool sheen READ sheen NOTIFY changed)

public:
    enum Style { Gradient, Soft, Spectrum, Glass };
    Q_ENUM(Style)

    using QObject::QObject;

    Style style() const { return m_style; }
    void setStyle(Style style) { set(m_style, style); }
    bool prominent() const { return m_prominent; }
    void setProminent(bool prominent) { set(m_prominent, prominent); }
    // Soft: its colour. Glass: a transparent colour means no tint.
    QColor tint() const { return m_tint; }
    void setTint(const QColor& tint) { set(m_tint, tint); }
    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering) { set(m_hovering, hovering); }
    bool pressed() const { return m_pressed; }
    void setPressed(bool pressed) { set(m_pressed, pressed); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { set(m_enabled, enabled); }
    bool dark() const { return m_dark; }
    void setDark(bool dark) { set(m_dark, dark); }

    double fontSize() const;
    int fontWeight() const;
    QColor labelColor() const;
    double padding() const;
    double height() const;
    double radius() const;
    double opacity() const;
    double scale() const;
    QColor fill() const;
    QVariantMap fillGradient() const;
    double fillGradientOpacity() const;
    QColor hoverWash() const;
    QColor pressWash() const;
    QColor border() const;
    QVariantMap borderGradient() const;
    double borderOpacity() const;
    double borderWidth() const;
    // Spectrum buttons sweep a sheen across once per entry, unless motion is reduced.
    bool sheen() const { return m_style == Spectrum; }

signals:
    void changed();

private:
    template <class T>
    void set(T& field, const T& value) {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    Style m_style = Soft;
    bool m_prominent = true;
    QColor m_tint;
    bool m_hovering = false;
    bool m_pressed = false;
    bool m_enabled = true;
    bool m_dark = true;
};

}  // namespace marovelle
