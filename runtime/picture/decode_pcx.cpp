// PCX: 8 bits per pixel in one plane with the 256-colour palette at the end, and
// black and white (1 bit, one plane). Both run-length encoded.
#include "decode.h"
#include "decode_internal.h"

namespace zanvo {

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kPaletteSize = 769;  // marker 0x0C and 256 RGB triples

// Run-length data: a byte with both top bits set repeats the next byte (low six bits)
// times. Runs may go on into the next line, as some writers produce.
class RunReader {
 public:
  RunReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}

  bool Next(uint8_t* out) {
    while (run_ == 0) {
      if (pos_ >= n_) return false;
      uint8_t b = p_[pos_++];
      if ((b & 0xC0) != 0xC0) {
        *out = b;
        return true;
      }
      if (pos_ >= n_) return false;
      run_ = b & 0x3F;
      value_ = p_[pos_++];
    }
    --run_;
    *out = value_;
    return true;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  unsigned run_ = 0;
  uint8_t value_ = 0;
};

}  // namespace

Picture DecodePcx(const uint8_t* p, size_t n) {
  if (!p || n < kHeaderSize || p[0] != 0x0A || p[2] != 1) return Picture();
  const bool eight = p[1] <= 5 && p[3] == 8;
  const bool mono = p[1] == 3 && p[3] == 1;
  if ((!eight && !mono) || p[65] != 1) return Picture();
  const int64_t width = static_cast<int64_t>(detail::Le16(p + 8)) - detail::Le16(p + 4) + 1;
  const int64_t height = static_cast<int64_t>(detail::Le16(p + 10)) - detail::Le16(p + 6) + 1;
  const size_t line_bytes = detail::Le16(p + 66);
  if (!detail::SizeAllowed(width, height)) return Picture();
  if (line_bytes < static_cast<uint64_t>(eight ? width : (width + 7) / 8)) return Picture();

  uint8_t colours[256][3] = {};
  size_t data_end = n;
  if (eight) {
    if (n < kHeaderSize + kPaletteSize || p[n - kPaletteSize] != 0x0C) return Picture();
    data_end = n - kPaletteSize;
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) colours[i][c] = p[n - kPaletteSize + 1 + i * 3 + c];
  } else {
    colours[1][0] = colours[1][1] = colours[1][2] = 255;  // 0 black, 1 white
  }

  // Two bytes make at most 63: data too short for the claimed size fails before allocating.
  const uint64_t data_bytes = data_end - kHeaderSize;
  if (static_cast<uint64_t>(line_bytes) * height > (data_bytes + 1) / 2 * 63) return Picture();

  Picture picture = detail::NewPicture(static_cast<int>(width), static_cast<int>(height));
  uint8_t* out = picture.frames[0].pixels.data();
  std::vector<uint8_t> line(line_bytes);
  RunReader reader(p + kHeaderSize, data_end - kHeaderSize);
  for (int64_t y = 0; y < height; ++y) {
    for (uint8_t& b : line)
      if (!reader.Next(&b)) return Picture();
    for (int64_t x = 0; x < width; ++x, out += 4) {
      unsigned index = eight ? line[x] : (line[x / 8] >> (7 - x % 8)) & 1;
      out[0] = colours[index][2];
      out[1] = colours[index][1];
      out[2] = colours[index][0];
      out[3] = 255;
    }
  }
  return picture;
}

}  // namespace zanvo
