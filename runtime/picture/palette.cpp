/*
 * Reduces colours for the GIF encoder. ExactColours gives the distinct colours when there are few
 * enough, through ColourTable, a hash table. ColourHistogram puts pixels into cells of 5 bits a
 * channel, each keeping its count, sums and squared sums. Palette repeatedly splits the box of
 * cells with the largest squared error, takes each box's mean, then runs two rounds of Refine,
 * which regroup the cells by NearestColour::Search. NearestColour searches outward in green, and
 * Find adds a cache of 6-bit cells.
 */
#include "palette.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace zanvo::gifenc {

// One cell of the histogram.
struct ColourHistogram::Bin {
  uint32_t count = 0;
  std::array<uint64_t, 3> sum{};
  // Per-channel sums of squares, so a bin's spread is known without its pixels.
  std::array<uint64_t, 3> sq{};
  uint16_t cell = 0;
};

namespace {

// Open addressing over packed colours; 0xFFFFFFFF never is one.
constexpr uint32_t kEmptySlot = 0xFFFFFFFFu;

// Multiplies by an odd constant and keeps the bits above the lowest 8, masked to the table size.
uint32_t Slot(uint32_t c, uint32_t mask) { return (c * 2654435761u >> 8) & mask; }

using Bin = ColourHistogram::Bin;

struct Box {
  size_t begin = 0, end = 0;
  Bin total;
  double error = 0;  // sum of squared distances to the box's mean
};

double ChannelError(uint64_t sq, uint64_t sum, uint32_t count) {
  // Sum of squares minus sum²/count is the squared distance of every value to the mean: values 0
  // and 10 give 100 − 100/2 = 50.
  return double(sq) - double(sum) * double(sum) / count;
}

double BoxError(const Bin& b) {
  if (b.count == 0) return 0;
  double e = 0;
  for (int c = 0; c < 3; ++c) e += ChannelError(b.sq[c], b.sum[c], b.count);
  return e;
}

void Add(Bin& to, const Bin& from) {
  to.count += from.count;
  for (int c = 0; c < 3; ++c) to.sum[c] += from.sum[c], to.sq[c] += from.sq[c];
}

Box MakeBox(const std::vector<Bin>& bins, size_t begin, size_t end) {
  Box box{begin, end, {}, 0};
  for (size_t i = begin; i < end; ++i) Add(box.total, bins[i]);
  box.error = BoxError(box.total);
  return box;
}

// Splits a box of two or more bins along its widest channel, at the point where the two
// halves' errors add up to the least.
std::pair<Box, Box> Split(std::vector<Bin>& bins, const Box& box) {
  // The axis with the largest squared error has the widest spread.
  int axis = 0;
  double widest = -1;
  for (int c = 0; c < 3; ++c) {
    const double e = ChannelError(box.total.sq[c], box.total.sum[c], box.total.count);
    if (e > widest) widest = e, axis = c;
  }
  std::sort(bins.begin() + box.begin, bins.begin() + box.end, [axis](const Bin& x, const Bin& y) {
    return x.sum[axis] * y.count < y.sum[axis] * x.count;  // by mean, without division
  });
  Bin left;
  // The split point defaults to one bin in, and the scan stops before the last bin, so neither
  // half is ever empty.
  size_t best_at = box.begin + 1;
  double best = HUGE_VAL;
  for (size_t i = box.begin; i + 1 < box.end; ++i) {
    Add(left, bins[i]);
    // The right half is the total minus the left, so each split point costs constant time.
    Bin right = box.total;
    right.count -= left.count;
    for (int c = 0; c < 3; ++c) right.sum[c] -= left.sum[c], right.sq[c] -= left.sq[c];
    const double e = BoxError(left) + BoxError(right);
    if (e < best) best = e, best_at = i + 1;
  }
  return {MakeBox(bins, box.begin, best_at), MakeBox(bins, best_at, box.end)};
}

Colour Mean(const Bin& b) {
  // Rounded; count is nonzero for every bin and box passed here.
  auto m = [&](int c) { return uint8_t((b.sum[c] + b.count / 2) / b.count); };
  return Colour{m(0), m(1), m(2)};
}

// Moves each colour to the mean of the bins nearest to it; a colour nobody is nearest to
// stays where it is.
void Refine(const std::vector<Bin>& bins, std::vector<Colour>& palette) {
  NearestColour nearest(palette);
  std::vector<Bin> sums(palette.size());
  for (const Bin& bin : bins) {
    const Colour m = Mean(bin);
    // Each bin moves whole to its nearest entry, weighted by all its pixels.
    Add(sums[nearest.Search(m.r, m.g, m.b)], bin);
  }
  for (size_t i = 0; i < palette.size(); ++i)
    if (sums[i].count) palette[i] = Mean(sums[i]);
}

}  // namespace

ColourTable::ColourTable() : slots_(1024, kEmptySlot), index_(1024, -1) {}  // 4 slots a colour

int ColourTable::Add(uint32_t c) {
  const uint32_t mask = 1023;
  // With at most 256 of 1024 slots filled, the linear probe always meets an empty slot or the
  // colour.
  uint32_t s = Slot(c, mask);
  while (slots_[s] != kEmptySlot && slots_[s] != c) s = (s + 1) & mask;
  if (slots_[s] == c) return index_[s];
  // A full table still finds the colours it holds; only a 257th distinct colour is refused.
  if (colours_.size() == 256) return -1;
  slots_[s] = c;
  index_[s] = static_cast<int16_t>(colours_.size());
  colours_.push_back(Unpack(c));
  return index_[s];
}

int ColourTable::IndexOf(uint32_t c) const {
  const uint32_t mask = 1023;
  uint32_t s = Slot(c, mask);
  while (slots_[s] != kEmptySlot && slots_[s] != c) s = (s + 1) & mask;
  return slots_[s] == c ? index_[s] : -1;
}

std::vector<Colour> ExactColours(const std::vector<uint32_t>& pixels, int max_colours) {
  max_colours = std::clamp(max_colours, 0, 256);
  ColourTable table;
  // Stops at the first colour past max_colours or past 256, returning nothing.
  for (uint32_t p : pixels)
    if (table.Add(p) < 0 || static_cast<int>(table.colours().size()) > max_colours) return {};
  return table.colours();
}

ColourHistogram::ColourHistogram() : where_(1 << 15, 0xFFFF) {}
ColourHistogram::~ColourHistogram() = default;

void ColourHistogram::Add(uint32_t p) {
  const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  // The top 5 bits of each channel: white 0xFFFFFF falls in cell 0x7FFF, the last of 32768.
  const uint32_t cell = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
  uint16_t& at = where_[cell];
  if (at == 0xFFFF) {
    at = static_cast<uint16_t>(used_.size());
    used_.emplace_back();
    used_.back().cell = static_cast<uint16_t>(cell);
  }
  Bin& bin = used_[at];
  ++bin.count;
  bin.sum[0] += r, bin.sum[1] += g, bin.sum[2] += b;
  bin.sq[0] += r * r, bin.sq[1] += g * g, bin.sq[2] += b * b;
}

std::vector<Colour> ColourHistogram::Palette(int max_colours) {
  if (used_.empty()) return {};
  // Takes the bins out and clears where_, leaving the histogram empty and ready for new pixels.
  std::vector<Bin> bins = std::move(used_);
  used_ = {};
  std::fill(where_.begin(), where_.end(), 0xFFFF);
  // In cell order, so ties fall the same way whatever order the pixels came in.
  std::sort(bins.begin(), bins.end(), [](const Bin& x, const Bin& y) { return x.cell < y.cell; });
  max_colours = std::clamp(max_colours, 1, 256);
  std::vector<Box> boxes{MakeBox(bins, 0, bins.size())};
  while (static_cast<int>(boxes.size()) < max_colours) {
    // Picks the box of at least two cells with the largest error, the first one on ties; a single
    // cell cannot split.
    size_t pick = boxes.size();
    for (size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i].end - boxes[i].begin >= 2 && (pick == boxes.size() || boxes[i].error > boxes[pick].error)) pick = i;
    if (pick == boxes.size()) break;  // every box is one cell
    // Split only reorders bins inside the box's own range, so the other boxes' ranges stay valid.
    auto [a, b] = Split(bins, boxes[pick]);
    boxes[pick] = a;
    boxes.push_back(b);
  }
  std::vector<Colour> palette;
  for (const Box& box : boxes) palette.push_back(Mean(box.total));
  for (int round = 0; round < 2; ++round) Refine(bins, palette);
  return palette;
}

std::vector<Colour> ChoosePalette(const std::vector<uint32_t>& pixels, int max_colours) {
  ColourHistogram histogram;
  for (uint32_t p : pixels) histogram.Add(p);
  return histogram.Palette(max_colours);
}

NearestColour::NearestColour(const std::vector<Colour>& palette) {
  for (size_t i = 0; i < palette.size(); ++i)
    by_green_.push_back(Entry{palette[i].r, palette[i].g, palette[i].b, static_cast<int>(i)});
  std::sort(by_green_.begin(), by_green_.end(), [](const Entry& x, const Entry& y) { return x.g < y.g; });
}

int NearestColour::Search(int r, int g, int b) const {
  const int n = static_cast<int>(by_green_.size());
  // up starts at the first entry whose green is at least g, and down starts just below it.
  int up = static_cast<int>(
      std::lower_bound(by_green_.begin(), by_green_.end(), g, [](const Entry& e, int v) { return e.g < v; }) -
      by_green_.begin());
  int down = up - 1;
  int best = INT_MAX, best_index = 0;
  // Walk outwards in green; a side stops once its green distance alone is no better.
  while (up < n || down >= 0) {
    if (up < n) {
      const Entry& e = by_green_[up];
      const int dg = (e.g - g) * (e.g - g);
      // Entries further along have an even larger green distance, so once that alone reaches best
      // this side is finished.
      if (dg >= best) {
        up = n;
      } else {
        const int d = dg + (e.r - r) * (e.r - r) + (e.b - b) * (e.b - b);
        if (d < best) best = d, best_index = e.index;
        ++up;
      }
    }
    if (down >= 0) {
      const Entry& e = by_green_[down];
      const int dg = (e.g - g) * (e.g - g);
      if (dg >= best) {
        down = -1;
      } else {
        const int d = dg + (e.r - r) * (e.r - r) + (e.b - b) * (e.b - b);
        if (d < best) best = d, best_index = e.index;
        --down;
      }
    }
  }
  return best_index;
}

int NearestColour::Find(int r, int g, int b) {
  constexpr uint32_t kCells = 1 << 13, kUnused = 0xFFFFFFFFu;
  // Callers that only Search never pay for the cache.
  if (cells_.empty()) cells_.assign(kCells, kUnused);
  // The top 6 bits of each channel make an 18-bit cell; the answer is searched for the cell's
  // centre, with the low bits set to 2.
  const uint32_t cell = ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2);
  // Folds the cell's top 5 bits onto its low 13 for the 8192 slots.
  uint32_t& slot = cells_[(cell ^ (cell >> 13)) & (kCells - 1)];
  if (slot >> 8 != cell)  // kUnused holds no cell
    slot = cell << 8 | static_cast<uint32_t>(Search((r & 0xFC) | 2, (g & 0xFC) | 2, (b & 0xFC) | 2));
  return static_cast<int>(slot & 255);
}

}  // namespace zanvo::gifenc
