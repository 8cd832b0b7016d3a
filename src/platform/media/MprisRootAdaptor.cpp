#include "platform/media/MprisRootAdaptor.h"

#include "platform/media/MediaSession.h"

namespace marovelle {

MprisRootAdaptor::MprisRootAdaptor(MediaSession* session) : QDBusAbstractAdaptor(session), m_session(session) {}

void MprisRootAdaptor::Raise() { emit m_session->raiseRequested(); }

}  // namespace marovelle
