#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace marovelle {

// How an output device is attached. Stored and compared by its raw value.
class AudioTransport {
public:
    enum Value { builtIn, usb, bluetooth, thunderbolt, display, airPlay, virtual_, other };

    constexpr AudioTransport(Value value = other) : value_(value) {}

    static std::optional<AudioTransport> fromRaw(const QString& raw);
    // From the device layer's four-character transport code; 0 (a failed read) and unknown codes are `other`.
    static AudioTransport fromCoreAudio(std::uint32_t code);

    QString rawValue() const;
    QString label() const;
    // The sound arrives noticeably late on these.
    bool isWireless() const { return value_ == bluetooth || value_ == airPlay; }

    constexpr Value value() const { return value_; }
    constexpr bool operator==(const AudioTransport&) const = default;

private:
    Value value_;
};

}  // namespace marovelle
