#include "platform/process/ChildSignal.h"

#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace marovelle {

namespace {

pid_t processGroupTarget(pid_t pid) {
    const pid_t group = ::getpgid(pid);
    return (group == pid && group != ::getpgrp()) ? -pid : pid;
}

}  // namespace

void signalChild(const ProcessStreamer& streamer, int signal) {
    const pid_t pid = streamer.processId();
    if (pid <= 0)
        return;
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        if (streamer.processId() == pid) {
            const pid_t target = processGroupTarget(pid);
            if (target < 0)
                ::kill(target, signal);
            else
                ::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0);
        }
        ::close(fd);
        return;
    }
#endif
    ::kill(processGroupTarget(pid), signal);
}

}  // namespace marovelle
