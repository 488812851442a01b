// Placing a picture in a box: blending, cutting and shrinking rows as they come, so the
// decoders that can deliver rows one by one never hold the picture at full size.
#include <algorithm>

#include "decode.h"
#include "decode_internal.h"

namespace zanvo {

namespace detail {

// Builds the whole output at once. Rows then either go straight into it or pass through a few rows
// of running sums: cut or equal-size pictures take the copy path, and every other fit takes the
// averaging path.
RowPlacer::RowPlacer(int in_width, int in_height, const BoxFit& fit, uint32_t background, PlacedPicture& into)
    : in_w_(in_width),
      in_h_(in_height),
      out_w_(fit.width),
      out_h_(fit.height),
      crop_(fit.crop),
      background_(background),
      into_(into) {
  into_.width = out_w_;
  into_.height = out_h_;
  // Every byte starts at 255, so each output pixel's alpha is opaque from the start; Add only ever
  // writes the three colour bytes.
  into_.pixels.assign(static_cast<size_t>(out_w_) * out_h_ * 4, 255);
  // Cutting keeps the top-left out_w_ x out_h_ of the input, because Add copies the first out_w_
  // pixels of each of the first out_h_ rows; an unchanged size is the same copy.
  if (crop_ || (in_w_ == out_w_ && in_h_ == out_h_)) {
    copy_ = true;
    return;
  }
  // Input pixel x covers [x * out_w, (x + 1) * out_w) and output pixel j covers
  // [j * in_w, (j + 1) * in_w) on a common scale: a pixel's weight in an output pixel is
  // their overlap, and each input pixel overlaps at most two output pixels.
  column_.resize(in_w_);
  for (int x = 0; x < in_w_; ++x) {
    // Example with in_w 3 and out_w 2: x 0 spans [0,2) with boundary 3, so first 2, second 0, not
    // ending; x 1 spans [2,4), so first 1, second 1, ending; x 2 spans [4,6), so first 2, ending.
    // Each output pixel's weights sum to in_w (2+1 and 1+2). This needs out_w <= in_w, which
    // FitInBox's clamps give.
    const int64_t start = int64_t{x} * out_w_, end = start + out_w_, boundary = (start / in_w_ + 1) * in_w_;
    const int64_t first = std::min(end, boundary) - start;
    column_[x] = {static_cast<uint32_t>(first), static_cast<uint32_t>(out_w_ - first), end >= boundary};
  }
  row_sums_.assign(static_cast<size_t>(out_w_) * 3, 0);
  sums_.assign(static_cast<size_t>(out_w_) * 3, 0);
  next_sums_.assign(static_cast<size_t>(out_w_) * 3, 0);
}

void RowPlacer::Blend(uint8_t* bgra) {
  // The background's bits 16-23 blend into blue, bits 8-15 into green and bits 0-7 into red,
  // matching the BGRA order of the row.
  const unsigned back[3] = {(background_ >> 16) & 0xFF, (background_ >> 8) & 0xFF, background_ & 0xFF};
  for (int x = 0; x < in_w_; ++x, bgra += 4) {
    const unsigned a = bgra[3];
    if (a == 255) continue;
    into_.blended = true;
    // Rounded blend: alpha 128 of 255 over background 0 gives (255*128 + 127) / 255 = 128.
    for (int c = 0; c < 3; ++c) bgra[c] = static_cast<uint8_t>((bgra[c] * a + back[c] * (255 - a) + 127) / 255);
    bgra[3] = 255;
  }
}

void RowPlacer::Add(uint8_t* bgra, bool may_have_alpha) {
  // Input rows past the last output row are ignored, and callers may stop feeding once done() is
  // true.
  if (done()) return;
  if (may_have_alpha) Blend(bgra);
  if (copy_) {
    uint8_t* out = into_.pixels.data() + static_cast<size_t>(row_) * out_w_ * 4;
    for (int x = 0; x < out_w_; ++x) {
      out[x * 4] = bgra[x * 4];
      out[x * 4 + 1] = bgra[x * 4 + 1];
      out[x * 4 + 2] = bgra[x * 4 + 2];
    }
    ++row_;
    return;
  }
  // Across: the output pixel under way is summed in locals and stored once complete.
  uint32_t* sums = row_sums_.data();
  const Column* column = column_.data();
  uint32_t b = 0, g = 0, r = 0;
  for (int x = 0; x < in_w_; ++x, bgra += 4) {
    const Column c = column[x];
    const uint32_t pb = bgra[0], pg = bgra[1], pr = bgra[2];
    b += pb * c.first, g += pg * c.first, r += pr * c.first;
    if (c.ends) {
      sums[0] = b, sums[1] = g, sums[2] = r;
      sums += 3;
      b = pb * c.second, g = pg * c.second, r = pr * c.second;
    }
  }
  // Down: this row's weight in the output row under way, and what spills into the next.
  const int64_t start = int64_t{in_row_} * out_h_, end = start + out_h_;
  const int64_t boundary = int64_t{row_ + 1} * in_h_;
  const auto first = static_cast<uint32_t>(std::min(end, boundary) - start);
  const auto second = static_cast<uint32_t>(out_h_) - first;
  const size_t n = static_cast<size_t>(out_w_) * 3;
  const uint32_t* across = row_sums_.data();
  uint64_t* now = sums_.data();
  uint64_t* next = next_sums_.data();
  for (size_t i = 0; i < n; ++i) {
    now[i] += uint64_t{across[i]} * first;
    next[i] += uint64_t{across[i]} * second;
  }
  ++in_row_;
  if (end >= boundary) {
    // The weights of one output pixel sum to in_w across times in_h down, so dividing by this
    // total with total / 2 added gives the rounded average.
    const uint64_t total = uint64_t{static_cast<uint32_t>(in_w_)} * static_cast<uint32_t>(in_h_);
    uint8_t* out = into_.pixels.data() + static_cast<size_t>(row_) * out_w_ * 4;
    for (int x = 0; x < out_w_; ++x)
      for (int c = 0; c < 3; ++c) out[x * 4 + c] = static_cast<uint8_t>((now[x * 3 + c] + total / 2) / total);
    // What spilled into the next row becomes the running sums, and the spill buffer starts empty
    // again.
    sums_.swap(next_sums_);
    std::fill(next_sums_.begin(), next_sums_.end(), 0);
    ++row_;
  }
}

}  // namespace detail

BoxFit FitInBox(int picture_width, int picture_height, const BoxView& box) {
  BoxFit fit;
  fit.placed = PlacePicture(box.width, box.height, picture_width, picture_height, box.mode);
  // Modes are clamped to 0..2; mode 0 cuts to the box. Both branches keep the output no larger
  // than the picture, because RowPlacer only copies or shrinks.
  if (std::clamp(box.mode, 0, 2) == 0) {
    fit.crop = true;
    fit.width = std::clamp(box.width, 0, picture_width);
    fit.height = std::clamp(box.height, 0, picture_height);
  } else {
    fit.width = std::clamp(fit.placed.width, 0, picture_width);
    fit.height = std::clamp(fit.placed.height, 0, picture_height);
  }
  return fit;
}

PlacedPicture PlaceFrame(const uint8_t* bgra, int width, int height, bool may_have_alpha, const BoxView& box) {
  PlacedPicture placed;
  placed.natural_width = width;
  placed.natural_height = height;
  const BoxFit fit = FitInBox(width, height, box);
  placed.placed = fit.placed;
  // A box with no area yields only the natural size and placement, with no pixels.
  if (fit.width < 1 || fit.height < 1) return placed;
  detail::RowPlacer placer(width, height, fit, box.background, placed);
  // Add blends in place, so each row passes through this scratch copy instead of writing into the
  // caller's const buffer.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int y = 0; y < height && !placer.done(); ++y) {
    const uint8_t* from = bgra + static_cast<size_t>(y) * width * 4;
    std::copy(from, from + row.size(), row.begin());
    placer.Add(row.data(), may_have_alpha);
  }
  return placed;
}

PlacedPicture PlaceDecoded(const Picture& picture, const BoxView& box) {
  // An empty picture gives a default result, without even a natural size.
  if (picture.empty()) return PlacedPicture();
  return PlaceFrame(picture.frames[0].pixels.data(), picture.width, picture.height, picture.has_alpha, box);
}

PlacedPicture PlaceGif(const uint8_t* data, size_t size, const BoxView& box) {
  const std::unique_ptr<GifAnimation> gif = GifAnimation::Open(data, size);
  if (!gif) return PlacedPicture();
  // Only the pixels frame() returns are placed, and transparency is always assumed possible for
  // them.
  return PlaceFrame(gif->frame().data(), gif->width(), gif->height(), true, box);
}

PlacedPicture PlacePictureData(const uint8_t* data, size_t size, const BoxView& box) {
  // Any std::exception from a decoder, such as a failed allocation, ends as an empty result.
  // Formats not listed are decoded whole and then placed.
  try {
    switch (RecognisePicture(data, size)) {
      case PictureFormat::kJpeg: return PlaceJpeg(data, size, box);
      case PictureFormat::kPng: return PlacePng(data, size, box);
      case PictureFormat::kGif: return PlaceGif(data, size, box);
      case PictureFormat::kNone: return PlacedPicture();
      default: return PlaceDecoded(DecodePicture(data, size), box);
    }
  } catch (const std::exception&) {}
  return PlacedPicture();
}

}  // namespace zanvo
