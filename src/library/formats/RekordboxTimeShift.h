#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace marovelle {

// rekordbox measures MP3 positions from another origin than the library: 529 samples plus
// the encoder delay of the file's LAME header later. Positions written for rekordbox get
// the shift added, positions read from it subtracted. 0 for anything else or unreadable.
double mp3TimeShift(const QString& path);

// The shift from bytes that start at or before the first audio frame; nothing without a
// Layer III frame.
std::optional<double> mpegFrameTimeShift(QByteArrayView bytes);

// The encoder delay in samples from the Xing/Info and LAME header of the frame at `frame`.
std::optional<int> lameEncoderDelay(QByteArrayView bytes, qsizetype frame);

}  // namespace marovelle
