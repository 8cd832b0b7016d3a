#pragma once

#include "audio/engine/MasterStatus.h"
#include "audio/engine/PhonesStatus.h"
#include "platform/audio/RealtimePriority.h"

#include <QObject>
#include <QString>

#include <optional>

namespace marovelle {

// The DJ engine's published state of its outputs, its reserve change and a running recording.
class EngineStatus : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording WRITE setRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool reservePending READ reservePending NOTIFY reservePendingChanged)
    Q_PROPERTY(QString realtimeProblem READ realtimeProblem NOTIFY renderPriorityChanged)

public:
    explicit EngineStatus(QObject* parent = nullptr) : QObject(parent) {}

    bool isRecording() const { return isRecording_; }
    void setRecording(bool recording) {
        if (recording == isRecording_)
            return;
        isRecording_ = recording;
        emit isRecordingChanged();
    }

    const MasterStatus& master() const { return master_; }
    void setMaster(const MasterStatus& master) {
        if (master == master_)
            return;
        master_ = master;
        emit masterChanged();
    }

    const PhonesStatus& phones() const { return phones_; }
    void setPhones(const PhonesStatus& phones) {
        if (phones == phones_)
            return;
        phones_ = phones;
        emit phonesChanged();
    }

    // A reserve change waits for both decks to stop.
    bool reservePending() const { return reservePending_; }
    void setReservePending(bool pending) {
        if (pending == reservePending_)
            return;
        reservePending_ = pending;
        emit reservePendingChanged();
    }

    // How the device's render thread is scheduled; a line for the user when it runs without
    // real-time priority.
    RenderPriority renderPriority() const { return renderPriority_; }
    QString realtimeProblem() const { return RealtimePriority::problem(renderPriority_); }
    void setRenderPriority(RenderPriority priority) {
        if (priority == renderPriority_)
            return;
        renderPriority_ = priority;
        emit renderPriorityChanged();
    }

    // The recording's published figures besides `isRecording`.
    struct Recording {
        double seconds = 0;                 // whole seconds while recording, then the final length
        std::optional<QString> current;     // the file being recorded
        std::optional<QString> last;        // the last recording that ended with audio and could be written
        std::optional<QString> error;       // the last problem
        std::optional<QString> warning;     // audio lost on the last recording, which was kept
        bool operator==(const Recording&) const = default;
    };
    const Recording& recording() const { return recording_; }
    void setRecordingFigures(const Recording& recording) {
        if (recording == recording_)
            return;
        recording_ = recording;
        emit recordingChanged();
    }

signals:
    void isRecordingChanged();
    void recordingChanged();
    void renderPriorityChanged();
    void masterChanged();
    void phonesChanged();
    void reservePendingChanged();

private:
    bool isRecording_ = false;
    Recording recording_;
    MasterStatus master_;
    PhonesStatus phones_;
    bool reservePending_ = false;
    RenderPriority renderPriority_ = RenderPriority::unknown;
};

} // namespace marovelle
