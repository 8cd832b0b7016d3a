#pragma once

#include <QString>

namespace marovelle {

// Why an audio file could not be opened or read.
enum class AudioFileError {
    cannotOpen,        // missing, unreadable or not a media file at all
    noAudio,           // a media file without a sound track
    unsupportedCodec,  // a sound track no decoder here can read
    readFailed,        // the file broke off or failed while reading
    outOfMemory,       // the file claims more audio than fits in memory
};

// The German description, through the text lookup.
QString description(AudioFileError error);

}  // namespace marovelle
