#include "platform/process/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace marovelle {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe of the newest object; the handler may run on any thread.
std::atomic<int> s_writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int number) {
    const int saved = errno;
    if (const int fd = s_writeEnd.load(); fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        (void)::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

struct TerminationSignals::Handling {
    int pipe[2] = {-1, -1};
    int previousWriteEnd = -1;
    std::array<struct sigaction, kSignals.size()> previous{};
    bool installed = false;
};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent), m_handling(std::make_unique<Handling>()) {
    Handling& h = *m_handling;
    if (::pipe2(h.pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    h.previousWriteEnd = s_writeEnd.exchange(h.pipe[1]);
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &h.previous[i]);
    h.installed = true;

    m_notifier = new QSocketNotifier(h.pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char bytes[16];
        for (ssize_t n; (n = ::read(m_handling->pipe[0], bytes, sizeof bytes)) > 0;) {
            for (ssize_t i = 0; i < n; ++i)
                emit received(int(bytes[i]));
        }
    });
}

TerminationSignals::~TerminationSignals() {
    Handling& h = *m_handling;
    if (h.installed) {
        for (size_t i = 0; i < kSignals.size(); ++i)
            ::sigaction(kSignals[i], &h.previous[i], nullptr);
        s_writeEnd.store(h.previousWriteEnd);
    }
    delete m_notifier;
    for (const int fd : h.pipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool TerminationSignals::isActive() const {
    return m_handling->installed;
}

}  // namespace marovelle
