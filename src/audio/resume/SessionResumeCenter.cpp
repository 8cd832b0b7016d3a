#include "audio/resume/SessionResumeCenter.h"

namespace marovelle {

SessionResumeCenter& SessionResumeCenter::shared() {
    static SessionResumeCenter center;
    return center;
}

void SessionResumeCenter::saveOnQuit() {
    if (m_keeper)
        m_keeper();
}

}  // namespace marovelle
