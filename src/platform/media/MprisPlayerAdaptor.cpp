#include "platform/media/MprisPlayerAdaptor.h"

#include <algorithm>

#include "platform/media/MediaSession.h"

namespace marovelle {

namespace {
constexpr double microseconds = 1e6;
}  // namespace

MprisPlayerAdaptor::MprisPlayerAdaptor(MediaSession* session) : QDBusAbstractAdaptor(session), m_session(session) {}

QString MprisPlayerAdaptor::playbackStatus() const { return m_session->playbackStatus(); }
double MprisPlayerAdaptor::rate() const { return m_session->rate(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return m_session->metadata(); }
qlonglong MprisPlayerAdaptor::position() const { return qlonglong(m_session->position() * microseconds); }
double MprisPlayerAdaptor::minimumRate() const { return std::min(0.5, rate()); }
double MprisPlayerAdaptor::maximumRate() const { return std::max(2.0, rate()); }

bool MprisPlayerAdaptor::canGoNext() const { return m_session->isEnabled(MediaSession::Command::nextTrack); }
bool MprisPlayerAdaptor::canGoPrevious() const { return m_session->isEnabled(MediaSession::Command::previousTrack); }
bool MprisPlayerAdaptor::canPlay() const { return m_session->isEnabled(MediaSession::Command::play); }
bool MprisPlayerAdaptor::canPause() const { return m_session->isEnabled(MediaSession::Command::pause); }
bool MprisPlayerAdaptor::canSeek() const {
    return m_session->isEnabled(MediaSession::Command::changePlaybackPosition);
}

void MprisPlayerAdaptor::Next() { m_session->perform(MediaSession::Command::nextTrack); }
void MprisPlayerAdaptor::Previous() { m_session->perform(MediaSession::Command::previousTrack); }
void MprisPlayerAdaptor::Pause() { m_session->perform(MediaSession::Command::pause); }
void MprisPlayerAdaptor::PlayPause() { m_session->perform(MediaSession::Command::togglePlayPause); }
void MprisPlayerAdaptor::Stop() { m_session->perform(MediaSession::Command::stop); }
void MprisPlayerAdaptor::Play() { m_session->perform(MediaSession::Command::play); }
void MprisPlayerAdaptor::Seek(qlonglong offset) { m_session->seekBy(double(offset) / microseconds); }
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    m_session->setPosition(trackId.path(), double(position) / microseconds);
}

}  // namespace marovelle
