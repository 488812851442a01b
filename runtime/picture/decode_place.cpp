// Placing a picture in a box: blending, cutting and shrinking rows as they come, so the
// decoders that can deliver rows one by one never hold the picture at full size.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "decode.h"
#include "decode_internal.h"

namespace zanvo {

namespace detail {

namespace {

#if defined(__i386__) || defined(__x86_64__)
#define ZANVO_SSE2 1
// Asked before main: the CPU model is not filled in yet.
bool HasSse2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
}
bool sse2 = HasSse2();
#else
bool sse2 = false;
#endif

// x / 255 for x up to 65152 (a blended channel before rounding), without dividing.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

#ifdef ZANVO_SSE2
// Four pixels at a time; the same arithmetic as the plain path in 16-bit lanes.
__attribute__((target("sse2"))) __m128i BlendHalf(__m128i px, __m128i back, __m128i round) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF);
  const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), a);
  __m128i x = _mm_add_epi16(_mm_mullo_epi16(px, a), _mm_mullo_epi16(back, inv));
  x = _mm_add_epi16(x, round);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Blends the first width & ~3 pixels; returns the AND of their alphas.
__attribute__((target("sse2"))) uint32_t BlendSse2(uint8_t* bgra, int width, const unsigned back[3]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bg = _mm_setr_epi16(back[0], back[1], back[2], 255, back[0], back[1], back[2], 255);
  const __m128i round = _mm_set1_epi16(127);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  __m128i all = _mm_set1_epi8(-1);
  for (int x = 0; x + 4 <= width; x += 4, bgra += 16) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra));
    all = _mm_and_si128(all, px);
    const __m128i lo = BlendHalf(_mm_unpacklo_epi8(px, zero), bg, round);
    const __m128i hi = BlendHalf(_mm_unpackhi_epi8(px, zero), bg, round);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), all);
  return (lanes[0] & lanes[1] & lanes[2] & lanes[3]) >> 24;
}

// The B, G and R sums of n pixels.
__attribute__((target("sse2"))) void SumSse2(const uint8_t* p, uint32_t n, uint32_t out[3]) {
  const __m128i zero = _mm_setzero_si128();
  __m128i wide = zero;
  uint32_t i = 0;
  while (i + 4 <= n) {
    // 16-bit lanes take two pixels an iteration: 128 iterations stay below 65536.
    __m128i narrow = zero;
    for (int k = 0; k < 128 && i + 4 <= n; ++k, i += 4, p += 16) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      narrow = _mm_add_epi16(narrow, _mm_add_epi16(_mm_unpacklo_epi8(px, zero), _mm_unpackhi_epi8(px, zero)));
    }
    wide = _mm_add_epi32(wide, _mm_add_epi32(_mm_unpacklo_epi16(narrow, zero), _mm_unpackhi_epi16(narrow, zero)));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), wide);
  for (; i < n; ++i, p += 4) lanes[0] += p[0], lanes[1] += p[1], lanes[2] += p[2];
  out[0] = lanes[0], out[1] = lanes[1], out[2] = lanes[2];
}
#endif

#ifdef ZANVO_SSE2
__attribute__((target("sse2"))) bool OpaqueSse2(const uint8_t* bgra, int width) {
  __m128i all = _mm_set1_epi8(-1);
  int x = 0;
  for (; x + 4 <= width; x += 4)
    all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + x * 4)));
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), all);
  uint32_t a = lanes[0] & lanes[1] & lanes[2] & lanes[3];
  for (; x < width; ++x) a &= uint32_t{bgra[x * 4 + 3]} << 24;
  return (a >> 24) == 255;
}
#endif

#ifdef ZANVO_SSE2
// Output pixels made of at most two input pixels each (a shrink by less than three where
// no whole pixel lies between): both weighted in one multiply-add. Writes four sums a
// pixel, the fourth overwritten by the next (the row of sums has room for the last).
__attribute__((target("sse2"))) void TwoTapsSse2(const uint8_t* bgra, const RowPlacer::Span* spans, int n,
                                                 uint32_t* sums) {
  const __m128i zero = _mm_setzero_si128();
  for (int j = 0; j < n; ++j, sums += 3) {
    const RowPlacer::Span& s = spans[j];
    uint32_t f, l;
    std::memcpy(&f, bgra + size_t{s.first} * 4, 4);
    std::memcpy(&l, bgra + size_t{s.last} * 4, 4);
    const __m128i first = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(f)), zero);
    const __m128i last = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(l)), zero);
    const __m128i weights = _mm_set1_epi32(static_cast<int>(s.first_weight | s.last_weight << 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(_mm_unpacklo_epi16(first, last), weights));
  }
}
#endif

inline void SumPlain(const uint8_t* p, uint32_t n, uint32_t out[3]) {
  uint32_t b = 0, g = 0, r = 0;
  for (uint32_t i = 0; i < n; ++i, p += 4) b += p[0], g += p[1], r += p[2];
  out[0] = b, out[1] = g, out[2] = r;
}

}  // namespace

bool RowIsOpaque(const uint8_t* bgra, int width) {
#ifdef ZANVO_SSE2
  if (sse2) return OpaqueSse2(bgra, width);
#endif
  uint32_t all = 255;
  for (int x = 0; x < width; ++x) all &= bgra[x * 4 + 3];
  return all == 255;
}

bool UseSse2(bool on) {
  const bool was = sse2;
#ifdef ZANVO_SSE2
  sse2 = on && HasSse2();
#else
  (void)on;
#endif
  return was;
}

RowPlacer::RowPlacer(int in_width, int in_height, const BoxFit& fit, uint32_t background, PlacedPicture& into,
                     bool rgba)
    : in_w_(0),
      in_h_(0),
      out_w_(fit.width),
      out_h_(fit.height),
      left_(0),
      above_(0),
      crop_(fit.crop),
      background_(background),
      into_(into),
      rgba_(rgba) {
  // Never beyond the rows delivered, whatever the caller worked out.
  const PictureRect part = CutTo(fit.source, in_width, in_height);
  in_w_ = part.width;
  in_h_ = part.height;
  left_ = part.left;
  above_ = part.top;
  into_.width = out_w_;
  into_.height = out_h_;
  into_.pixels.assign(static_cast<size_t>(out_w_) * out_h_ * 4, 255);
  if (crop_ || (in_w_ == out_w_ && in_h_ == out_h_)) {
    copy_ = true;
    return;
  }
  // Input pixel x covers [x * out_w, (x + 1) * out_w) and output pixel j covers
  // [j * in_w, (j + 1) * in_w) on a common scale: a pixel's weight in an output pixel is
  // their overlap, and each input pixel overlaps at most two output pixels.
  span_.resize(out_w_);
  for (int j = 0; j < out_w_; ++j) {
    const int64_t left = int64_t{j} * in_w_, right = left + in_w_;
    const int64_t first = left / out_w_, last = (right - 1) / out_w_;
    Span& s = span_[j];
    s.first = static_cast<uint32_t>(first);
    s.last = static_cast<uint32_t>(last);
    if (first == last) {
      s.first_weight = static_cast<uint32_t>(in_w_);
      s.last_weight = 0;
    } else {
      s.first_weight = static_cast<uint32_t>((first + 1) * out_w_ - left);
      s.last_weight = static_cast<uint32_t>(right - last * out_w_);
    }
  }
  // The largest sum is 255 x in_w x in_h; rounding adds half of in_w x in_h.
  narrow_ = uint64_t{static_cast<uint32_t>(in_w_)} * static_cast<uint32_t>(in_h_) * 256 <= UINT32_MAX;
  // The weights must fit the signed 16 bits of the multiply-add.
  two_taps_ =
      in_w_ <= 32767 && std::all_of(span_.begin(), span_.end(), [](const Span& s) { return s.last <= s.first + 1; });
  const size_t n = static_cast<size_t>(out_w_) * 3;
  row_sums_.assign(n + 1, 0);
  if (narrow_) {
    sums32_.assign(n, 0);
    next32_.assign(n, 0);
  } else {
    sums_.assign(n, 0);
    next_sums_.assign(n, 0);
  }
}

// Exact for opaque pixels, so they need no test of their own.
void RowPlacer::Blend(uint8_t* bgra) {
  const unsigned blue = (background_ >> 16) & 0xFF, green = (background_ >> 8) & 0xFF, red = background_ & 0xFF;
  const unsigned back[3] = {rgba_ ? red : blue, green, rgba_ ? blue : red};
  uint32_t all = 255;
  int x = 0;
#ifdef ZANVO_SSE2
  if (sse2) {
    x = in_w_ & ~3;
    all = BlendSse2(bgra, in_w_, back);
    bgra += x * 4;
  }
#endif
  for (; x < in_w_; ++x, bgra += 4) {
    const uint32_t a = bgra[3], inv = 255 - a;
    all &= a;
    for (int c = 0; c < 3; ++c) bgra[c] = static_cast<uint8_t>(Div255(bgra[c] * a + back[c] * inv + 127));
    bgra[3] = 255;
  }
  if (all != 255) into_.blended = true;
}

void RowPlacer::Across(const uint8_t* bgra) {
  uint32_t* sums = row_sums_.data();
#ifdef ZANVO_SSE2
  if (sse2 && two_taps_) {
    TwoTapsSse2(bgra, span_.data(), out_w_, sums);
    return;
  }
#endif
  const uint32_t whole = static_cast<uint32_t>(out_w_);
  for (const Span& s : span_) {
    const uint8_t* first = bgra + size_t{s.first} * 4;
    const uint8_t* last = bgra + size_t{s.last} * 4;
    uint32_t b = first[0] * s.first_weight + last[0] * s.last_weight;
    uint32_t g = first[1] * s.first_weight + last[1] * s.last_weight;
    uint32_t r = first[2] * s.first_weight + last[2] * s.last_weight;
    // Shrinking by less than three has no whole pixels between.
    if (s.last > s.first + 1) {
      const uint32_t between = s.last - s.first - 1;
      uint32_t run[3];
#ifdef ZANVO_SSE2
      // Short runs cost more to call than to add up.
      if (sse2 && between >= 8)
        SumSse2(first + 4, between, run);
      else
#endif
        SumPlain(first + 4, between, run);
      b += run[0] * whole, g += run[1] * whole, r += run[2] * whole;
    }
    sums[0] = b, sums[1] = g, sums[2] = r;
    sums += 3;
  }
}

template <class Sum>
void RowPlacer::Down(std::vector<Sum>& now_sums, std::vector<Sum>& next) {
  // This row's weight in the output row under way, and what spills into the next.
  const int64_t start = int64_t{in_row_} * out_h_, end = start + out_h_;
  const int64_t boundary = int64_t{row_ + 1} * in_h_;
  const auto first = static_cast<Sum>(std::min(end, boundary) - start);
  const auto second = static_cast<Sum>(out_h_) - first;
  const size_t n = static_cast<size_t>(out_w_) * 3;
  const uint32_t* across = row_sums_.data();
  Sum* now = now_sums.data();
  for (size_t i = 0; i < n; ++i) now[i] += Sum{across[i]} * first;
  if (second) {
    Sum* spill = next.data();
    for (size_t i = 0; i < n; ++i) spill[i] += Sum{across[i]} * second;
  }
  ++in_row_;
  if (end < boundary) return;
  const Sum total = static_cast<Sum>(static_cast<Sum>(in_w_) * static_cast<Sum>(in_h_));
  uint8_t* out = into_.pixels.data() + static_cast<size_t>(row_) * out_w_ * 4;
  const int blue = rgba_ ? 2 : 0, order[3] = {blue, 1, 2 - blue};
  if constexpr (sizeof(Sum) == 4) {
    // A division a channel costs as much as the rest of a small shrink: multiplying by the
    // reciprocal gives the quotient (below 256) or one more.
    const uint64_t reciprocal = ((uint64_t{1} << 55) + total - 1) / total;
    for (int x = 0; x < out_w_; ++x)
      for (int c = 0; c < 3; ++c) {
        const uint32_t n = now[x * 3 + order[c]] + total / 2;
        uint32_t q = static_cast<uint32_t>((n * reciprocal) >> 55);
        if (uint64_t{q} * total > n) --q;
        out[x * 4 + c] = static_cast<uint8_t>(q);
      }
  } else {
    for (int x = 0; x < out_w_; ++x)
      for (int c = 0; c < 3; ++c) out[x * 4 + c] = static_cast<uint8_t>((now[x * 3 + order[c]] + total / 2) / total);
  }
  now_sums.swap(next);
  std::fill(next.begin(), next.end(), 0);
  ++row_;
}

void RowPlacer::Add(uint8_t* bgra, bool may_have_alpha) {
  if (done()) return;
  if (above_ > 0) {
    --above_;
    return;
  }
  bgra += static_cast<size_t>(left_) * 4;
  if (may_have_alpha) Blend(bgra);
  if (copy_) {
    uint8_t* out = into_.pixels.data() + static_cast<size_t>(row_) * out_w_ * 4;
    const int blue = rgba_ ? 2 : 0;
    for (int x = 0; x < out_w_; ++x) {
      out[x * 4] = bgra[x * 4 + blue];
      out[x * 4 + 1] = bgra[x * 4 + 1];
      out[x * 4 + 2] = bgra[x * 4 + 2 - blue];
    }
    ++row_;
    return;
  }
  Across(bgra);
  if (narrow_)
    Down(sums32_, next32_);
  else
    Down(sums_, next_sums_);
}

}  // namespace detail

BoxFit FitInBox(int picture_width, int picture_height, const BoxView& box) {
  BoxFit fit;
  const int mode = std::clamp(box.mode, 0, kFramedMode);
  fit.placed = PlacePicture(box.width, box.height, picture_width, picture_height, mode);
  if (mode == 0) {
    fit.crop = true;
    fit.width = std::clamp(box.width, 0, picture_width);
    fit.height = std::clamp(box.height, 0, picture_height);
    fit.source = {0, 0, fit.width, fit.height};
  } else if (mode == kFramedMode) {
    fit.source = detail::CutTo(box.source, picture_width, picture_height);
    fit.width = std::clamp(box.width, 0, fit.source.width);
    fit.height = std::clamp(box.height, 0, fit.source.height);
  } else {
    fit.width = std::clamp(fit.placed.width, 0, picture_width);
    fit.height = std::clamp(fit.placed.height, 0, picture_height);
    fit.source = {0, 0, picture_width, picture_height};
  }
  return fit;
}

PlacedPicture PlaceFrame(const uint8_t* bgra, int width, int height, bool may_have_alpha, const BoxView& box) {
  PlacedPicture placed;
  placed.natural_width = width;
  placed.natural_height = height;
  const BoxFit fit = FitInBox(width, height, box);
  placed.placed = fit.placed;
  if (fit.width < 1 || fit.height < 1) return placed;
  // Only the part's rows are handed over, each whole; the placer reads the part's columns.
  const PictureRect part = fit.source;
  BoxFit from_top = fit;
  from_top.source.top = 0;
  detail::RowPlacer placer(width, part.height, from_top, box.background, placed);
  const size_t left = static_cast<size_t>(part.left) * 4, right = left + static_cast<size_t>(part.width) * 4;
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (int y = part.top; y < part.top + part.height && !placer.done(); ++y) {
    const uint8_t* from = bgra + static_cast<size_t>(y) * width * 4;
    // Blending works in place, on a copy; an opaque row (most rows of most frames) needs none.
    if (may_have_alpha && !detail::RowIsOpaque(from + left, part.width)) {
      std::copy(from + left, from + right, row.begin() + static_cast<std::ptrdiff_t>(left));
      placer.Add(row.data(), true);
    } else {
      placer.Add(const_cast<uint8_t*>(from), false);  // not written without blending
    }
  }
  return placed;
}

PlacedPicture PlaceDecoded(const Picture& picture, const BoxView& box) {
  if (picture.empty()) return PlacedPicture();
  return PlaceFrame(picture.frames[0].pixels.data(), picture.width, picture.height, picture.has_alpha, box);
}

PlacedPicture PlaceGif(const uint8_t* data, size_t size, const BoxView& box) {
  const std::unique_ptr<GifAnimation> gif = GifAnimation::Open(data, size);
  if (!gif) return PlacedPicture();
  return PlaceFrame(gif->frame().data(), gif->width(), gif->height(), true, box);
}

PlacedPicture PlacePictureData(const uint8_t* data, size_t size, const BoxView& box) {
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
