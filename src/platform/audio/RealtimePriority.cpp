#include "platform/audio/RealtimePriority.h"

#include "text/TextLookup.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QVariant>

#include <algorithm>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace marovelle {

namespace {

bool isRealtime(std::int64_t thread) {
    const int policy = sched_getscheduler(pid_t(thread)) & ~SCHED_RESET_ON_FORK;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

bool viaRtkit(std::int64_t thread) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    const QString service = QStringLiteral("org.freedesktop.RealtimeKit1");
    const QString path = QStringLiteral("/org/freedesktop/RealtimeKit1");
    QDBusInterface properties(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    if (!properties.isValid())
        return false;
    properties.setTimeout(1000);
    int priority = RealtimePriority::kPriority;
    const QDBusReply<QVariant> most = properties.call(QStringLiteral("Get"), service, QStringLiteral("MaxRealtimePriority"));
    if (most.isValid())
        priority = std::min(priority, most.value().toInt());
    if (priority < 1)
        return false;
    // rtkit only serves a process that bounds its real-time CPU time.
    qint64 limit = 200000;
    const QDBusReply<QVariant> rttime = properties.call(QStringLiteral("Get"), service, QStringLiteral("RTTimeUSecMax"));
    if (rttime.isValid() && rttime.value().toLongLong() > 0)
        limit = std::min(limit, rttime.value().toLongLong());
    rlimit bound{rlim_t(limit), rlim_t(limit)};
    if (setrlimit(RLIMIT_RTTIME, &bound) != 0)
        return false;
    QDBusInterface kit(service, path, service, bus);
    kit.setTimeout(1000);
    const QDBusMessage reply =
        kit.call(QStringLiteral("MakeThreadRealtime"), QVariant::fromValue(quint64(thread)), QVariant::fromValue(quint32(priority)));
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

std::int64_t RealtimePriority::currentThread() { return std::int64_t(syscall(SYS_gettid)); }

RenderPriority RealtimePriority::promote(std::int64_t thread) {
    if (thread <= 0)
        return RenderPriority::unknown;
    if (isRealtime(thread))
        return RenderPriority::host;
    sched_param param{};
    param.sched_priority = kPriority;
    if (sched_setscheduler(pid_t(thread), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0)
        return RenderPriority::fifo;
    if (viaRtkit(thread) && isRealtime(thread))
        return RenderPriority::rtkit;
    return RenderPriority::refused;
}

QString RealtimePriority::problem(RenderPriority priority) {
    if (priority == RenderPriority::refused)
        return localizedText(QStringLiteral("Die Audioausgabe läuft ohne Echtzeit-Priorität; unter Last kann es knacken."));
    return {};
}

}  // namespace marovelle
