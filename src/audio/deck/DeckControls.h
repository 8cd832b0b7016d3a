#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace marovelle {

// One deck's mixer strip. Setting a control always runs its change step: the value is reported
// to a back-to-back partner (`reported`), then the deck's handler applies it to the audio.
// Non-finite values are refused. Main thread only.
class DeckControls : public QObject {
    Q_OBJECT
    Q_PROPERTY(double pitch READ pitch WRITE setPitch NOTIFY pitchChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(double eqLow READ eqLow WRITE setEqLow NOTIFY eqLowChanged)
    Q_PROPERTY(double eqMid READ eqMid WRITE setEqMid NOTIFY eqMidChanged)
    Q_PROPERTY(double eqHigh READ eqHigh WRITE setEqHigh NOTIFY eqHighChanged)
    Q_PROPERTY(double filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(double keyShift READ keyShift WRITE setKeyShift NOTIFY keyShiftChanged)

public:
    // The controls a timed ramp can drive, with the names the back-to-back channel reports.
    enum class Key { pitch, volume, eqLow, eqMid, eqHigh, filter, keyShift };
    static QString name(Key key);
    static std::optional<Key> keyFromName(const QString& name);

    explicit DeckControls(QObject* parent = nullptr) : QObject(parent) {}

    double pitch() const { return pitch_; }          // percent
    double volume() const { return volume_; }        // channel fader 0 … 1
    double eqLow() const { return eqLow_; }          // 0 flat, negative cut, −1 kill, up to +1
    double eqMid() const { return eqMid_; }
    double eqHigh() const { return eqHigh_; }
    double filter() const { return filter_; }        // 0 off, negative low-pass, positive high-pass
    double keyShift() const { return keyShift_; }    // semitones

    void setPitch(double value);
    void setVolume(double value);
    void setEqLow(double value);
    void setEqMid(double value);
    void setEqHigh(double value);
    void setFilter(double value);
    void setKeyShift(double value);

    double value(Key key) const;
    void setValue(Key key, double value);

    // The pitch's change step: reports the new value, then applies the rate.
    void pitchDidSet();

    // The deck's handlers; unset ones do nothing.
    std::function<void()> applyRate;
    std::function<void()> applyEQ;
    std::function<void()> applyFilter;
    std::function<void()> applyVolume;

signals:
    // For a back-to-back partner: the control's name and its new value.
    void reported(const QString& name, double value);
    void pitchChanged();
    void volumeChanged();
    void eqLowChanged();
    void eqMidChanged();
    void eqHighChanged();
    void filterChanged();
    void keyShiftChanged();

private:
    double pitch_ = 0;
    double volume_ = 1;
    double eqLow_ = 0;
    double eqMid_ = 0;
    double eqHigh_ = 0;
    double filter_ = 0;
    double keyShift_ = 0;
};

} // namespace marovelle
