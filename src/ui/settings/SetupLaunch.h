#pragma once

namespace marovelle {

// The first thing the user chose to do at the end of the first-run setup.
enum class SetupLaunch { listen, dj, party };

}  // namespace marovelle
