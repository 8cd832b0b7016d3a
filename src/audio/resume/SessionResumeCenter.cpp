#include "audio/resume/SessionResumeCenter.h"

namespace marovelle {

void SessionResumeCenter::saveOnQuit() {
    if (m_keeper)
        m_keeper();
}

}  // namespace marovelle
