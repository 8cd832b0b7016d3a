#pragma once

namespace marovelle {

// How well a track fits the track browser's reference.
enum class TrackBrowserMatch { none, tempo, perfect };

}  // namespace marovelle
