// BMP: the two headers and 24-bit rows, bottom row first, each padded to whole words.
#include <cstddef>
#include <new>

#include "encode.h"

namespace zanvo {
namespace {

// The file header and a 40-byte info header, with the pixels starting right after them.
constexpr size_t kHeaders = 14 + 40;

void Put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* at, uint32_t v) {
  Put16(at, v);
  Put16(at + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodeBmp(const PixelsView& picture) {
  const int w = picture.width, h = picture.height;
  if (!picture.bgra || w < 1 || h < 1 || w > kMaxEncodeSide || h > kMaxEncodeSide) return {};
  // Rows are padded to a multiple of four bytes: a width of 7 gives 21 bytes, stored as 24.
  const size_t row = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  const uint64_t image = static_cast<uint64_t>(row) * static_cast<uint64_t>(h);
  if (image > 0x7FFFFFFFull - kHeaders) return {};  // the header's sizes are 32-bit
  std::vector<uint8_t> file;
  try {
    // Zero-filled, so the row padding and every header field not written below (compression,
    // resolution, colour counts) stay zero.
    file.assign(kHeaders + static_cast<size_t>(image), 0);
  } catch (const std::bad_alloc&) { return {}; }
  uint8_t* p = file.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, static_cast<uint32_t>(file.size()));
  Put32(p + 10, kHeaders);
  Put32(p + 14, 40);
  Put32(p + 18, static_cast<uint32_t>(w));
  Put32(p + 22, static_cast<uint32_t>(h));  // positive: bottom row first
  Put16(p + 26, 1);
  Put16(p + 28, 24);
  Put32(p + 34, static_cast<uint32_t>(image));
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = picture.bgra + static_cast<size_t>(y) * w * 4;
    // Input row y lands at stored row h - 1 - y, which is what the positive height states.
    uint8_t* out = p + kHeaders + static_cast<size_t>(h - 1 - y) * row;
    // Three bytes a pixel, B, G and R in the order given, with alpha dropped.
    for (int x = 0; x < w; ++x, in += 4, out += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2];
  }
  return file;
}

}  // namespace zanvo
