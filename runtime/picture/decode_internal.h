// Helpers shared by the decoders of decode.h; not part of the interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode.h"

namespace zanvo::detail {

inline uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A GIF's signature, either version.
inline bool IsGif(const uint8_t* p, size_t size) {
  return p && size >= 6 && p[0] == 'G' && p[1] == 'I' && p[2] == 'F' && p[3] == '8' && (p[4] == '7' || p[4] == '9') &&
         p[5] == 'a';
}

// Within kMaxPictureSide and kMaxPicturePixels, and not empty.
inline bool SizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// The part of `rect` inside a width x height picture; all zero when nothing of it is.
PictureRect CutTo(const PictureRect& rect, int width, int height);

// A one-frame picture of an allowed size, all pixels transparent black.
Picture NewPicture(int width, int height);

// Sets has_alpha when some pixel of some frame is not fully opaque.
void NoteAlpha(Picture& picture);

// Takes a picture's rows top-down, as a decoder delivers them, and builds what the box
// shows: the part `fit.source` of each row blended over the background, then copied
// (mode 0's corner, or a part no larger than the output) or shrunk by averaging the area
// each output pixel covers. Rows above the part and columns beside it are passed over
// untouched. Only a few rows of sums are kept, never the picture.
class RowPlacer {
 public:
  // The rows are in_width x in_height (a decoder's reduced or cut size, perhaps), and
  // `fit.source` is the part to place in their pixels; `fit` says what comes out. `into`
  // must outlive the placer. With `rgba` the rows come red first, which spares a decoder a
  // pass putting blue first.
  RowPlacer(int in_width, int in_height, const BoxFit& fit, uint32_t background, PlacedPicture& into,
            bool rgba = false);
  // One row of BGRA (or RGBA); the part placed is blended in place when it may hold
  // transparency.
  void Add(uint8_t* bgra, bool may_have_alpha);
  // Every output row is complete: the rest of the picture is not needed.
  bool done() const { return row_ >= out_h_; }

  // The input pixels an output pixel covers: the first and last in part (their weights),
  // those between whole. A pixel alone covers the output pixel's full width.
  struct Span {
    uint32_t first, last;
    uint32_t first_weight, last_weight;
  };

 private:
  void Blend(uint8_t* bgra);
  void Across(const uint8_t* bgra);
  template <class Sum>
  void Down(std::vector<Sum>& now, std::vector<Sum>& next);

  int in_w_, in_h_, out_w_, out_h_;  // in_: the part placed
  int left_, above_;                 // its first column; rows still to pass over
  bool crop_;
  uint32_t background_;
  PlacedPicture& into_;
  bool rgba_;
  bool copy_ = false;
  bool narrow_ = false;    // 32 bits hold the largest sum
  bool two_taps_ = false;  // no output pixel takes more than two input pixels across
  int row_ = 0;            // the output row under way
  int in_row_ = 0;         // input rows taken
  std::vector<Span> span_;
  std::vector<uint32_t> row_sums_;  // this row, across
  std::vector<uint32_t> sums32_, next32_;
  std::vector<uint64_t> sums_, next_sums_;
};

// Whether every pixel of a BGRA row is opaque.
bool RowIsOpaque(const uint8_t* bgra, int width);

// Whether the SSE2 paths may be used (the CPU has it); the tests turn them off to compare
// with the plain ones. Returns what was in force.
bool UseSse2(bool on);

}  // namespace zanvo::detail
