#pragma once

#include <QObject>

#include <functional>

namespace marovelle {

// The engine's mixer section: crossfader and headphone controls. Main thread only.
class MixControls : public QObject {
    Q_OBJECT
    Q_PROPERTY(double crossfader READ crossfader WRITE setCrossfader NOTIFY crossfaderChanged)
    Q_PROPERTY(double cueMix READ cueMix WRITE setCueMix NOTIFY cueMixChanged)
    Q_PROPERTY(double headphoneVolume READ headphoneVolume WRITE setHeadphoneVolume NOTIFY headphoneVolumeChanged)

public:
    explicit MixControls(QObject* parent = nullptr) : QObject(parent) {}

    // −1 deck A only … +1 deck B only. The current value of the crossfader subject.
    double crossfader() const { return crossfader_; }
    double crossfaderSubject() const { return crossfader_; }
    // Sets the crossfader, reports it to a back-to-back partner and runs the change handler.
    void setCrossfader(double value);

    double cueMix() const { return cueMix_; }                    // 0 pre-listen only … 1 master only
    double headphoneVolume() const { return headphoneVolume_; }  // 0 … 1.5
    void setCueMix(double value);
    void setHeadphoneVolume(double value);

    std::function<void()> crossfaderDidChange;

signals:
    void crossfaderChanged(double value);
    void cueMixChanged();
    void headphoneVolumeChanged();
    // For a back-to-back partner.
    void reported(const QString& name, double value);

private:
    double crossfader_ = 0;
    double cueMix_ = 0.5;
    double headphoneVolume_ = 0.8;
};

} // namespace marovelle
