#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QPalette;
class QQmlEngine;

namespace marovelle {

// The one set of named colours and gradients every screen shares. About half follow the
// colour scheme (dark or light); the rest read well on both. QML reads them from the
// `Palette` singleton, C++ from the static accessors.
class Palette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY schemeChanged)

    Q_PROPERTY(QColor accent READ accent NOTIFY schemeChanged)
    Q_PROPERTY(QColor warning READ warning NOTIFY schemeChanged)
    Q_PROPERTY(QColor success READ success NOTIFY schemeChanged)
    Q_PROPERTY(QColor highlight READ highlight NOTIFY schemeChanged)
    Q_PROPERTY(QColor gold READ gold NOTIFY schemeChanged)
    Q_PROPERTY(QColor buttonTop READ buttonTop NOTIFY schemeChanged)
    Q_PROPERTY(QColor buttonBottom READ buttonBottom NOTIFY schemeChanged)
    Q_PROPERTY(QColor backdrop READ backdrop NOTIFY schemeChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY schemeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY schemeChanged)
    Q_PROPERTY(QColor raised READ raised NOTIFY schemeChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY schemeChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY schemeChanged)

    Q_PROPERTY(QColor accentDeep READ accentDeep CONSTANT)
    Q_PROPERTY(QColor accentSoft READ accentSoft CONSTANT)
    Q_PROPERTY(QColor spectrumMint READ spectrumMint CONSTANT)
    Q_PROPERTY(QColor spectrumBlue READ spectrumBlue CONSTANT)
    Q_PROPERTY(QColor spectrumViolet READ spectrumViolet CONSTANT)
    Q_PROPERTY(QColor spectrumPink READ spectrumPink CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)

    Q_PROPERTY(QColor accentFill READ accentFill NOTIFY schemeChanged)
    Q_PROPERTY(QColor accentFillStrong READ accentFillStrong NOTIFY schemeChanged)

    // Gradients as {stops: [colour…], start: point, end: point}, points in unit space.
    Q_PROPERTY(QVariantMap accentGradient READ accentGradientValue NOTIFY schemeChanged)
    Q_PROPERTY(QVariantMap buttonGradient READ buttonGradientValue NOTIFY schemeChanged)
    Q_PROPERTY(QVariantMap highlightGradient READ highlightGradientValue NOTIFY schemeChanged)
    Q_PROPERTY(QVariantMap warmGradient READ warmGradientValue NOTIFY schemeChanged)
    Q_PROPERTY(QVariantMap spectrum READ spectrumValue NOTIFY schemeChanged)

public:
    enum class Role {
        // follow the scheme
        accent, warning, success, highlight, gold, buttonTop, buttonBottom, backdrop, windowBackground, surface,
        raised,
        // the desktop's label colours
        primary, secondary,
        // fixed
        accentDeep, accentSoft, spectrumMint, spectrumBlue, spectrumViolet, spectrumPink, orange,
    };
    enum class GradientRole { accent, button, highlight, warm, spectrum };

    struct Gradient {
        std::vector<QColor> stops;  // evenly spaced
        QPointF start;              // unit points, y downwards
        QPointF end;
        bool operator==(const Gradient&) const = default;
        QVariantMap toVariant() const;
        static Gradient fromVariant(const QVariant& value);
    };

    explicit Palette(QObject* parent = nullptr);

    static QColor color(Role role, bool dark);
    static QColor withOpacity(QColor color, double opacity);
    static Gradient gradient(GradientRole role, bool dark);
    // "dark" and "light" name a scheme; anything else follows the desktop, which is dark
    // when its window colour is dark.
    static bool schemeIsDark(const QString& preferred, const QPalette& desktop);

    // The engine's singleton, for the application to set the scheme on.
    static Palette* of(QQmlEngine& engine);

    bool dark() const { return m_dark; }
    void setDark(bool dark);

    QColor accent() const { return color(Role::accent, m_dark); }
    QColor warning() const { return color(Role::warning, m_dark); }
    QColor success() const { return color(Role::success, m_dark); }
    QColor highlight() const { return color(Role::highlight, m_dark); }
    QColor gold() const { return color(Role::gold, m_dark); }
    QColor buttonTop() const { return color(Role::buttonTop, m_dark); }
    QColor buttonBottom() const { return color(Role::buttonBottom, m_dark); }
    QColor backdrop() const { return color(Role::backdrop, m_dark); }
    QColor windowBackground() const { return color(Role::windowBackground, m_dark); }
    QColor surface() const { return color(Role::surface, m_dark); }
    QColor raised() const { return color(Role::raised, m_dark); }
    QColor primary() const { return color(Role::primary, m_dark); }
    QColor secondary() const { return color(Role::secondary, m_dark); }
    QColor accentDeep() const { return color(Role::accentDeep, m_dark); }
    QColor accentSoft() const { return color(Role::accentSoft, m_dark); }
    QColor spectrumMint() const { return color(Role::spectrumMint, m_dark); }
    QColor spectrumBlue() const { return color(Role::spectrumBlue, m_dark); }
    QColor spectrumViolet() const { return color(Role::spectrumViolet, m_dark); }
    QColor spectrumPink() const { return color(Role::spectrumPink, m_dark); }
    QColor orange() const { return color(Role::orange, m_dark); }
    QColor accentFill() const { return withOpacity(accent(), 0.12); }
    QColor accentFillStrong() const { return withOpacity(accent(), 0.16); }

    QVariantMap accentGradientValue() const { return gradient(GradientRole::accent, m_dark).toVariant(); }
    QVariantMap buttonGradientValue() const { return gradient(GradientRole::button, m_dark).toVariant(); }
    QVariantMap highlightGradientValue() const { return gradient(GradientRole::highlight, m_dark).toVariant(); }
    QVariantMap warmGradientValue() const { return gradient(GradientRole::warm, m_dark).toVariant(); }
    QVariantMap spectrumValue() const { return gradient(GradientRole::spectrum, m_dark).toVariant(); }

    // `color` at `opacity` times its own alpha.
    Q_INVOKABLE QColor alpha(const QColor& color, double opacity) const { return withOpacity(color, opacity); }
    // A label in `tint`; the primary colour as tint reads softer, at `primaryOpacity`.
    Q_INVOKABLE QColor onTint(const QColor& tint, double primaryOpacity) const {
        return labelOnTint(tint, primaryOpacity, m_dark);
    }
    static QColor labelOnTint(const QColor& tint, double primaryOpacity, bool dark) {
        return tint.rgba() == color(Role::primary, dark).rgba() ? withOpacity(tint, primaryOpacity) : tint;
    }

signals:
    void schemeChanged();

private:
    bool m_dark = true;
};

}  // namespace marovelle
