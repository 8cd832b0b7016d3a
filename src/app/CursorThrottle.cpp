#include "app/CursorThrottle.h"
#include "audio/core/HostTime.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <QWindow>

namespace marovelle {

namespace {

double monotonicSeconds() { return secondsForHostTime(hostTimeNow()); }

}  // namespace

CursorThrottle::CursorThrottle(Clock clock) : m_clock(clock ? std::move(clock) : Clock(&monotonicSeconds)) {}

bool CursorThrottle::equivalent(const QCursor& a, const QCursor& b) {
    if (a.shape() != b.shape())
        return false;
    if (a.shape() != Qt::BitmapCursor)
        return true;
    if (a.hotSpot() != b.hotSpot())
        return false;
    // A cursor keeps its own copy of the picture, so pictures compare by content.
    const QPixmap pa = a.pixmap(), pb = b.pixmap();
    if (pa.cacheKey() != pb.cacheKey() && pa.toImage() != pb.toImage())
        return false;
    const QBitmap ba = a.bitmap(), bb = b.bitmap();
    return ba.cacheKey() == bb.cacheKey() || ba.toImage() == bb.toImage();
}

bool CursorThrottle::admit(const QCursor& requested, const QCursor& current) {
    const double now = m_clock();
    if (m_last && now - m_lastTime < 0.5) {
        if (equivalent(requested, *m_last) && now - m_lastTime < 0.1)
            return false;
        if (equivalent(requested, current))
            return false;
    }
    m_last = requested;
    m_lastTime = now;
    return true;
}

void CursorThrottle::set(QWindow& window, const QCursor& cursor) {
    if (admit(cursor, window.cursor()))
        window.setCursor(cursor);
}

}  // namespace marovelle
