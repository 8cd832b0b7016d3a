#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include "b2b/protocol/B2BParameter.h"
#include "audio/core/Side.h"

namespace marovelle {

// One deck's mixer strip. Setting a control runs its change step: the value is reported to a
// back-to-back partner through `onB2BParameter`, then the hook of the control's group applies
// it, whatever the report answered. Values that are not finite are refused. Main thread only.
class DeckControls : public QObject {
    Q_OBJECT
    Q_PROPERTY(double pitch READ pitch WRITE setPitch NOTIFY changed)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY changed)
    Q_PROPERTY(double trim READ trim WRITE setTrim NOTIFY changed)
    Q_PROPERTY(double eqHigh READ eqHigh WRITE setEqHigh NOTIFY changed)
    Q_PROPERTY(double eqMid READ eqMid WRITE setEqMid NOTIFY changed)
    Q_PROPERTY(double eqLow READ eqLow WRITE setEqLow NOTIFY changed)
    Q_PROPERTY(double filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(double echo READ echo WRITE setEcho NOTIFY changed)
    Q_PROPERTY(double reverb READ reverb WRITE setReverb NOTIFY changed)
    Q_PROPERTY(double fxDepth READ fxDepth WRITE setFxDepth NOTIFY changed)

public:
    // The strip's values, in the order of their back-to-back parameters.
    enum class Key { pitch, volume, trim, eqHigh, eqMid, eqLow, filter, echo, reverb, fxDepth };
    static B2BParameter parameter(Key key) { return B2BParameter::Value(static_cast<int>(key)); }
    static std::optional<Key> key(B2BParameter parameter);

    explicit DeckControls(QObject* parent = nullptr) : QObject(parent) {}

    std::optional<Side> side;

    double pitch() const { return m_pitch; }    // percent: speed 1 + pitch / 100
    double volume() const { return m_volume; }  // channel fader 0…1
    double trim() const { return m_trim; }      // −1…1
    double eqHigh() const { return m_eqHigh; }  // −1 kill … 0 flat … +1
    double eqMid() const { return m_eqMid; }
    double eqLow() const { return m_eqLow; }
    double filter() const { return m_filter; }  // 0 off, negative low-pass, positive high-pass
    double echo() const { return m_echo; }      // sends; read clamped to 0…1
    double reverb() const { return m_reverb; }
    double fxDepth() const { return m_fxDepth; }

    void setPitch(double value) { set(Key::pitch, value); }
    void setVolume(double value) { set(Key::volume, value); }
    void setTrim(double value) { set(Key::trim, value); }
    void setEqHigh(double value) { set(Key::eqHigh, value); }
    void setEqMid(double value) { set(Key::eqMid, value); }
    void setEqLow(double value) { set(Key::eqLow, value); }
    void setFilter(double value) { set(Key::filter, value); }
    void setEcho(double value) { set(Key::echo, value); }
    void setReverb(double value) { set(Key::reverb, value); }
    void setFxDepth(double value) { set(Key::fxDepth, value); }

    double value(Key key) const;
    // Stores the value and runs its change step.
    void set(Key key, double value);
    // The change step alone: report, then the group's hook.
    void didSet(Key key);

    // Offered to `forwardAmbienceReset` first; otherwise the EQ and filter (when asked), then
    // both sends go back to 0, and `onAmbienceReset` ends it.
    void resetAmbience(bool includingEQ);

    // The deck's hooks; unset ones do nothing.
    std::function<void(B2BParameter, double)> onB2BParameter;
    std::function<void()> onRate;    // pitch
    std::function<void()> onGain;    // volume, trim
    std::function<void()> onEQ;      // the three bands
    std::function<void()> onFilter;
    std::function<void()> onEffects;  // echo, reverb, depth
    std::function<void()> onAmbienceReset;
    std::function<bool(bool)> forwardAmbienceReset;

signals:
    void changed();

private:
    double& slot(Key key);

    double m_pitch = 0;
    double m_volume = 0.85;
    double m_trim = 0;
    double m_eqHigh = 0;
    double m_eqMid = 0;
    double m_eqLow = 0;
    double m_filter = 0;
    double m_echo = 0;
    double m_reverb = 0;
    double m_fxDepth = 0.55;
};

}  // namespace marovelle
