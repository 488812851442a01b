// Helpers shared by the decoders of decode.h; not part of the interface.
#pragma once
#include <cstddef>
#include <cstdint>

#include "decode.h"

namespace zanvo::detail {

inline uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Within kMaxPictureSide and kMaxPicturePixels, and not empty.
inline bool SizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// A one-frame picture of an allowed size, all pixels transparent black.
Picture NewPicture(int width, int height);

// Sets has_alpha when some pixel of some frame is not fully opaque.
void NoteAlpha(Picture& picture);

}  // namespace zanvo::detail
