#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace marovelle {

// Where a progress bar's parts stand: a fill of at least a round dot with a sheen that sweeps
// it while active, or, for a negative progress, a segment sliding across. `phase` runs from
// 0 to 1 every 1.5 s, or stands at 0.35 with reduced motion.
class ProgressBarGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY changed)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY changed)
    Q_PROPERTY(double fillWidth READ fillWidth NOTIFY changed)
    Q_PROPERTY(bool sheenVisible READ sheenVisible NOTIFY changed)
    Q_PROPERTY(double sheenX READ sheenX NOTIFY changed)
    Q_PROPERTY(double segmentX READ segmentX NOTIFY changed)
    Q_PROPERTY(double segmentWidth READ segmentWidth NOTIFY changed)

public:
    static constexpr double sheenWidth = 70;
    static constexpr double restingPhase = 0.35;

    using QObject::QObject;

    double progress() const { return m_progress; }
    void setProgress(double v) { set(m_progress, v); }
    double width() const { return m_width; }
    void setWidth(double v) { set(m_width, v); }
    double height() const { return m_height; }
    void setHeight(double v) { set(m_height, v); }
    bool active() const { return m_active; }
    void setActive(bool v);
    double phase() const { return m_phase; }
    void setPhase(double v) { set(m_phase, v); }

    // Negative or not a number.
    bool indeterminate() const;
    double fillWidth() const;
    bool sheenVisible() const;
    double sheenX() const;
    double segmentX() const;
    double segmentWidth() const;

signals:
    void changed();

private:
    void set(double& field, double value);

    double m_progress = 0;
    double m_width = 0;
    double m_height = 4;
    bool m_active = false;
    double m_phase = 0;
};

}  // namespace marovelle
