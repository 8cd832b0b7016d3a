#include "audio/output/AudioDeviceWatcher.h"

#include <QPointer>

namespace marovelle {

AudioDeviceWatcher::AudioDeviceWatcher(AudioHardware& hardware, Clock& clock, QObject* parent)
    : QObject(parent), hardware_(hardware), pending_(clock, [this] { refresh(); }) {}

AudioDeviceWatcher::~AudioDeviceWatcher() {
    for (const auto token : tokens_)
        hardware_.removeListener(token);
}

void AudioDeviceWatcher::start() {
    if (!listening_) {
        listening_ = true;
        QPointer<AudioDeviceWatcher> self(this);
        const auto notify = [self] {
            if (self)
                QMetaObject::invokeMethod(self.data(), &AudioDeviceWatcher::scheduleRefresh, Qt::QueuedConnection);
        };
        tokens_.push_back(hardware_.addListener(AudioHardware::Change::devices, notify));
        tokens_.push_back(hardware_.addListener(AudioHardware::Change::defaultOutput, notify));
    }
    refresh();
}

void AudioDeviceWatcher::scheduleRefresh() {
    // A new notification pushes the pending refresh back.
    pending_.start(debounceMilliseconds);
}

void AudioDeviceWatcher::refresh() {
    auto outputs = AudioOutputDevice::all(hardware_);
    if (outputs != outputs_) {
        outputs_ = std::move(outputs);
        emit outputsChanged();
    }
    const auto id = AudioOutputDevice::defaultOutputID(hardware_);
    if (id != defaultID_) {
        defaultID_ = id;
        emit defaultIDChanged();
    }
}

}  // namespace marovelle
