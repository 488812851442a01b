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

// Within kMaxPictureSide and kMaxPicturePixels, and not empty.
inline bool SizeAllowed(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// A one-frame picture of an allowed size, all pixels transparent black.
Picture NewPicture(int width, int height);

// Sets has_alpha when some pixel of some frame is not fully opaque.
void NoteAlpha(Picture& picture);

// Takes a picture's rows top-down, as a decoder delivers them, and builds what the box
// shows: each row blended over the background, then cut (mode 0) or shrunk by averaging
// the area each output pixel covers. Only a few rows of sums are kept, never the picture.
class RowPlacer {
 public:
  // The rows are in_width x in_height (a decoder's reduced size, perhaps); `fit` says what
  // comes out. `into` must outlive the placer.
  RowPlacer(int in_width, int in_height, const BoxFit& fit, uint32_t background, PlacedPicture& into);
  // One row of BGRA, blended in place when it may hold transparency.
  void Add(uint8_t* bgra, bool may_have_alpha);
  // Every output row is complete: the rest of the picture is not needed.
  bool done() const { return row_ >= out_h_; }

 private:
  struct Column {
    uint32_t first, second;  // its weight in the output pixel under way, and in the next
    bool ends;               // the output pixel under way is complete with it
  };
  void Blend(uint8_t* bgra);

  int in_w_, in_h_, out_w_, out_h_;
  bool crop_;
  uint32_t background_;
  PlacedPicture& into_;
  bool copy_ = false;
  int row_ = 0;     // the output row under way
  int in_row_ = 0;  // input rows taken
  std::vector<Column> column_;
  std::vector<uint32_t> row_sums_;  // this row, across
  std::vector<uint64_t> sums_, next_sums_;
};

}  // namespace zanvo::detail
