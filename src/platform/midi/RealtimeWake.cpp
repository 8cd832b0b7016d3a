#include "platform/midi/RealtimeWake.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace marovelle {

RealtimeWake::RealtimeWake(QObject* parent) : QObject(parent) {
    m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read(m_fd, &count, sizeof count);
        emit woken();
    });
}

RealtimeWake::~RealtimeWake() {
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void RealtimeWake::signal() noexcept {
    if (m_fd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_fd, &one, sizeof one);
}

}  // namespace marovelle
