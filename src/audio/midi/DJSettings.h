#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "audio/output/AudioReserve.h"
#include "audio/output/HeadphoneRouting.h"

namespace marovelle {

// The persisted preferences of DJ mode: the application owns the one object, on the main
// thread, and hands it to the engine and the views. Setting a field
// writes its key at once and then runs the field's change effect: output settings ask the
// running engine to rebuild its output (or, inside an output batch, only mark that as pending).
class DJSettings : public QObject {
    Q_OBJECT

public:
    // Reads every key.
    explicit DJSettings(QObject* parent = nullptr);

    double pitchRange() const { return m_pitchRange; }
    void setPitchRange(double value);
    double crossfaderSharpness() const { return m_crossfaderSharpness; }
    void setCrossfaderSharpness(double value);
    // Called after the crossfader curve changed; the engine sets it.
    std::function<void()> onMixerChange;

    QString outputDeviceUID() const { return m_outputDeviceUID; }
    void setOutputDeviceUID(const QString& uid);
    int masterChannel() const { return m_masterChannel; }
    void setMasterChannel(int channel);
    HeadphoneRouting headphoneRouting() const { return m_headphoneRouting; }
    void setHeadphoneRouting(HeadphoneRouting routing);
    int headphoneChannel() const { return m_headphoneChannel; }
    void setHeadphoneChannel(int channel);
    QString headphoneDeviceUID() const { return m_headphoneDeviceUID; }
    void setHeadphoneDeviceUID(const QString& uid);
    int headphoneDeviceChannel() const { return m_headphoneDeviceChannel; }
    void setHeadphoneDeviceChannel(int channel);
    AudioReserve::Choice audioReserve() const { return m_audioReserve; }
    void setAudioReserve(AudioReserve::Choice choice);

    const QStringList& dismissedAudioAdvice() const { return m_dismissedAudioAdvice; }
    // Appends the key when it is not there yet and stores the list.
    void dismissAudioAdvice(const QString& key);

    // Output batching: while set, output changes only mark `outputChangePending`.
    bool batchingOutput = false;
    bool outputChangePending = false;
    // Ends a batch: when an output change is pending, clears it and asks for one rebuild.
    void endOutputBatch();

signals:
    // Any field changed (also when a value was set again).
    void changed();
    // An output setting changed outside a batch: the running engine restarts (not forced).
    void outputRebuildRequested();
    // `audioReserve` changed: the running engine applies it (never held back by a batch).
    void audioReserveChangeRequested();

private:
    void outputChanged(bool differs);

    double m_pitchRange = 16;
    double m_crossfaderSharpness = 0;
    QString m_outputDeviceUID;
    int m_masterChannel = 0;
    HeadphoneRouting m_headphoneRouting = HeadphoneRouting::off;
    int m_headphoneChannel = 2;
    QString m_headphoneDeviceUID;
    int m_headphoneDeviceChannel = 0;
    AudioReserve::Choice m_audioReserve = AudioReserve::Choice::automatic;
    QStringList m_dismissedAudioAdvice;
};

}  // namespace marovelle
