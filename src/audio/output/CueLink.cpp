#include "audio/output/CueLink.h"

#include <QCoreApplication>
#include <QUuid>

#include <chrono>
#include <numeric>
#include <thread>

namespace marovelle::CueLink {

bool isLinkUID(const QString& uid) {
    return uid.startsWith(QLatin1String(uidPrefix));
}

QString makeUID() {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QStringLiteral("%1.%2.%3").arg(QLatin1String(uidPrefix)).arg(QCoreApplication::applicationPid()).arg(uuid.left(8));
}

std::optional<Device> create(const AudioOutputDevice& master, const AudioOutputDevice& headphones,
                             AudioHardware& hardware) {
    if (master.uid == headphones.uid || isLinkUID(master.uid) || isLinkUID(headphones.uid))
        return std::nullopt;
    const auto id = hardware.createLinkDevice(
        {QLatin1String(name), makeUID(), master.uid, headphones.uid});
    if (!id || *id == 0)
        return std::nullopt;

    // A new device may publish its channels a little later; wait for them.
    const int expected = master.channels + headphones.channels;
    int count = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        const auto streams = hardware.outputStreamChannels(*id);
        count = streams && !streams->empty() ? std::accumulate(streams->begin(), streams->end(), 0) : 0;
        if (count >= expected || (!streams && expected < 1))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (count < master.channels + 2) {
        hardware.destroyLinkDevice(*id);
        return std::nullopt;
    }
    return Device{*id, master.uid, headphones.uid, master.channels, count};
}

void destroy(std::uint32_t id, AudioHardware& hardware) {
    hardware.destroyLinkDevice(id);
}

bool reusable(const Device& link, const QString& masterUID, const QString& headphoneUID, int pairStart,
              AudioHardware& hardware) {
    if (link.masterUID != masterUID || link.headphoneUID != headphoneUID)
        return false;
    return AudioOutputDevice::outputChannelCount(link.id, hardware) >= link.headphoneChannel + pairStart + 2;
}

}  // namespace marovelle::CueLink
