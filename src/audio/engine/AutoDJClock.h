#pragma once

#include <QObject>

#include <optional>

namespace marovelle {

// The Auto-DJ's countdown to the next transition and the progress of a running one, for the
// views; only the Auto-DJ writes it, and only changes are published.
class AutoDJClock : public QObject {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY changed)

public:
    explicit AutoDJClock(QObject* parent = nullptr) : QObject(parent) {}

    // Whole seconds until the planned transition begins; none while nothing is pending.
    const std::optional<double>& secondsToTransition() const { return seconds_; }
    double progress() const { return progress_; }  // 0 … 1 in steps of 0.01

    void setSecondsToTransition(std::optional<double> seconds) {
        if (seconds == seconds_)
            return;
        seconds_ = seconds;
        emit changed();
    }
    void setProgress(double progress) {
        if (progress == progress_)
            return;
        progress_ = progress;
        emit changed();
    }

signals:
    void changed();

private:
    std::optional<double> seconds_;
    double progress_ = 0;
};

} // namespace marovelle
