#include "audio/output/AudioStressMonitor.h"

namespace marovelle {

AudioStressMonitor::AudioStressMonitor(AudioHardware& hardware) : hardware_(hardware) {}

AudioStressMonitor::~AudioStressMonitor() {
    stop();
}

void AudioStressMonitor::watch(std::optional<std::uint32_t> device) {
    stop();
    if (!device) {
        device = hardware_.defaultOutputDevice();
        if (!device)
            return;
    }
    if (*device == 0)
        return;
    std::weak_ptr<Box> weak = box_;
    block_ = hardware_.addOverloadListener(*device, [weak] {
        if (auto box = weak.lock()) {
            std::lock_guard lock(box->mutex);
            ++box->counts.total;
            ++box->counts.unread;
        }
    });
    if (block_)
        device_ = *device;
}

void AudioStressMonitor::stop() {
    if (!block_)
        return;
    hardware_.removeListener(*block_);
    block_.reset();
    device_ = 0;
}

}  // namespace marovelle
