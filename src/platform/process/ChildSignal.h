#pragma once

#include "platform/process/ProcessStreamer.h"

namespace marovelle {

// Signals the streamer's child, or its group when the child leads one of its own. The pid
// is pinned with a pidfd taken while the child is known to be unreaped, so a recycled id
// is never hit. Nothing once the child has been reaped.
void signalChild(const ProcessStreamer& streamer, int signal);

}  // namespace marovelle
