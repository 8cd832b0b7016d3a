#pragma once

namespace marovelle {

// A running search for moved or missing track files. The UI state only holds it while it
// runs; the relink views fill it in.
class RelinkSession {
public:
    virtual ~RelinkSession() = default;
};

}  // namespace marovelle
