#pragma once

#include <cstdint>

namespace marovelle {

// An input port: any number of sources connected at once, each with its own reference that
// comes back with its bytes. Main thread.
class MidiInputPort {
public:
    virtual ~MidiInputPort() = default;
    virtual bool connect(std::uint32_t source, std::int64_t reference) = 0;
    // Returns once no bytes of the source can arrive any more.
    virtual void disconnect(std::uint32_t source) = 0;
};

}  // namespace marovelle
