// Colour reduction for the GIF encoder: a palette chosen for a set of pixels, and the
// nearest palette entry of any colour. No windows.h: builds natively for tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zanvo::gifenc {

struct Colour {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Colour& x, const Colour& y) { return x.r == y.r && x.g == y.g && x.b == y.b; }
};

// Packed 0x00RRGGBB, the form pixels take inside the encoder.
inline uint32_t Pack(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }
inline Colour Unpack(uint32_t c) { return Colour{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}; }

// The distinct colours of `pixels` when there are at most `max_colours` of them, in first
// seen order; empty when there are more. Flat pictures then keep their exact colours.
std::vector<Colour> ExactColours(const std::vector<uint32_t>& pixels, int max_colours);

// At most `max_colours` (1..256) colours for `pixels` (packed, count > 0): boxes of a
// 15-bit histogram split where the squared error drops most, then refined by two rounds of
// moving each colour to the mean of the pixels nearest to it.
std::vector<Colour> ChoosePalette(const std::vector<uint32_t>& pixels, int max_colours);

// The index of the palette entry nearest to a colour (squared RGB distance). Lookups go
// through a table of 2^18 cells (6 bits a channel), made and filled on first use.
class NearestColour {
 public:
  explicit NearestColour(const std::vector<Colour>& palette);
  int Find(int r, int g, int b);
  // The exact nearest entry, without the table.
  int Search(int r, int g, int b) const;

 private:
  struct Entry {
    int r, g, b, index;
  };
  std::vector<Entry> by_green_;  // sorted by green, for a search that stops early
  std::vector<int16_t> cells_;
};

}  // namespace zanvo::gifenc
