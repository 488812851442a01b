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

// Up to 256 distinct colours in first seen order, each found again by its index.
class ColourTable {
 public:
  ColourTable();
  // The colour's index, added when new; -1 when it is new and 256 are there already.
  int Add(uint32_t c);
  // The colour's index, -1 when it is not there.
  int IndexOf(uint32_t c) const;
  const std::vector<Colour>& colours() const { return colours_; }

 private:
  std::vector<uint32_t> slots_;  // open addressing over packed colours
  std::vector<int16_t> index_;
  std::vector<Colour> colours_;
};

// The distinct colours of `pixels` when there are at most `max_colours` of them, in first
// seen order; empty when there are more. Flat pictures then keep their exact colours.
std::vector<Colour> ExactColours(const std::vector<uint32_t>& pixels, int max_colours);

// Pixels counted in a 15-bit histogram, with exact sums so a box's error is exact too.
class ColourHistogram {
 public:
  ColourHistogram();
  ~ColourHistogram();
  void Add(uint32_t c);
  // At most `max_colours` (1..256) colours for what was added (none: none): boxes of the
  // histogram split where the squared error drops most, then refined by two rounds of
  // moving each colour to the mean of the pixels nearest to it.
  std::vector<Colour> Palette(int max_colours);

  struct Bin;

 private:
  std::vector<uint16_t> where_;  // a cell's place in used_, or none
  std::vector<Bin> used_;
};

// ColourHistogram's palette of `pixels` (packed, count > 0).
std::vector<Colour> ChoosePalette(const std::vector<uint32_t>& pixels, int max_colours);

// The index of the palette entry nearest to a colour (squared RGB distance). Find answers
// for the centre of the colour's cell of 2^18 (6 bits a channel), remembering recent cells.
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
  std::vector<uint32_t> cells_;  // cell << 8 | index, direct mapped; made on first use
};

}  // namespace zanvo::gifenc
