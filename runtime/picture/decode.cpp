// Format recognition, dispatch, placement and blending.
#include "decode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "decode_internal.h"

namespace zanvo {

namespace detail {

// Callers in the BMP and icon paths check SizeAllowed first. The byte count is formed in size_t,
// so sizes near the limits do not overflow int. There is one frame, all bytes zero (transparent
// black).
Picture NewPicture(int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.frames.resize(1);
  picture.frames[0].pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  return picture;
}

// Works in 64-bit so that left + width cannot overflow. A negative width or height counts as 0,
// and no overlap gives an empty rectangle. For example {-5, 2, 10, 3} in an 8×4 picture gives
// right 5 and bottom 4, so {0, 2, 5, 2}.
PictureRect CutTo(const PictureRect& rect, int width, int height) {
  const int64_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int64_t right = std::min(int64_t{rect.left} + std::max(rect.width, 0), int64_t{width});
  const int64_t bottom = std::min(int64_t{rect.top} + std::max(rect.height, 0), int64_t{height});
  if (right <= left || bottom <= top) return PictureRect();
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

// Stops at the first alpha byte below 255 in any frame.
void NoteAlpha(Picture& picture) {
  picture.has_alpha = false;
  for (const PictureFrame& frame : picture.frames) {
    for (size_t i = 3; i < frame.pixels.size(); i += 4) {
      if (frame.pixels[i] != 255) {
        picture.has_alpha = true;
        return;
      }
    }
  }
}

}  // namespace detail

// The first matching rule wins: bytes 0A 03 01 08 are 8-bit PCX, not the black-and-white kind.
PictureFormat RecognisePicture(const uint8_t* p, size_t size) {
  if (!p || size < 8) return PictureFormat::kNone;
  if (p[0] == 'B' && p[1] == 'M') return PictureFormat::kBmp;
  if (p[0] == 0xFF && p[1] == 0xD8) return PictureFormat::kJpeg;
  if (p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') return PictureFormat::kPng;
  if (p[0] == 0 && p[1] == 0 && p[3] == 0 && detail::Le16(p + 4) >= 1) {
    if (p[2] == 1) return PictureFormat::kIco;
    if (p[2] == 2) return PictureFormat::kCur;
  }
  if (detail::IsGif(p, size)) return PictureFormat::kGif;
  if (p[0] == 0x0A && p[1] <= 5 && p[2] == 1 && p[3] == 8) return PictureFormat::kPcx8;
  if (p[0] == 0x0A && p[1] == 3 && p[2] == 1 && p[3] == 1) return PictureFormat::kPcxMono;
  return PictureFormat::kNone;
}

Picture DecodePicture(const uint8_t* data, size_t size) {
  // The decoders return results, but a refused allocation is still an exception.
  try {
    switch (RecognisePicture(data, size)) {
      case PictureFormat::kBmp: return DecodeBmp(data, size);
      case PictureFormat::kJpeg: return DecodeJpeg(data, size);
      case PictureFormat::kPng: return DecodePng(data, size);
      case PictureFormat::kIco:
      case PictureFormat::kCur: return DecodeIcon(data, size);
      case PictureFormat::kGif: return DecodeGif(data, size);
      case PictureFormat::kPcx8:
      case PictureFormat::kPcxMono: return DecodePcx(data, size);
      case PictureFormat::kNone: break;
    }
  } catch (const std::exception&) {}
  return Picture();
}

Picture DecodePicture(const Bytes& data) { return DecodePicture(data.data(), data.size()); }

// Mode 2 compares the two reductions by cross-multiplying. For a 200×200 picture in a 100×50 box,
// 100·200 exceeds 50·200, so the height becomes 50 and the width (200·50 + 100) / 200 = 50, giving
// {25, 0, 50, 50}.
PictureRect PlacePicture(int box_width, int box_height, int picture_width, int picture_height, int mode) {
  mode = std::clamp(mode, 0, kFramedMode);
  int64_t bw = std::max(box_width, 0), bh = std::max(box_height, 0);
  int64_t pw = std::max(picture_width, 0), ph = std::max(picture_height, 0);
  if (mode == 0) return {0, 0, static_cast<int>(pw), static_cast<int>(ph)};
  if (mode == 1 || mode == kFramedMode) return {0, 0, static_cast<int>(bw), static_cast<int>(bh)};
  int64_t w = pw, h = ph;
  if (pw > 0 && ph > 0 && (pw > bw || ph > bh)) {
    // The larger reduction wins; rounded, but never shrunk to nothing.
    if (bw * ph <= bh * pw) {
      w = bw;
      h = std::max<int64_t>((ph * bw + pw / 2) / pw, bw > 0 && bh > 0 ? 1 : 0);
    } else {
      h = bh;
      w = std::max<int64_t>((pw * bh + ph / 2) / ph, bw > 0 && bh > 0 ? 1 : 0);
    }
  }
  return {static_cast<int>((bw - w) / 2), static_cast<int>((bh - h) / 2), static_cast<int>(w), static_cast<int>(h)};
}

// Rounded to nearest: blue 200 at alpha 128 over blue 0 gives (25600 + 127) / 255 = 100. Bytes
// after the last whole pixel are left as they are.
void BlendOverColour(std::vector<uint8_t>& bgra, uint32_t colour) {
  const unsigned back[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    unsigned a = bgra[i + 3];
    for (int c = 0; c < 3; ++c) bgra[i + c] = static_cast<uint8_t>((bgra[i + c] * a + back[c] * (255 - a) + 127) / 255);
    bgra[i + 3] = 255;
  }
}

}  // namespace zanvo
