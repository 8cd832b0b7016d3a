#pragma once

namespace marovelle {

// The two resize grips of the track list's header: the right end of the title-and-artist
// block (the text share) and the boundary between title and artist (the artist share).
enum class TrackListGrip { text, artist };

}  // namespace marovelle
