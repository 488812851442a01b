// One decoder under libFuzzer (ZANVO_FUZZ_DECODER names it). Besides the sanitizers'
// findings, a picture that breaks the decoders' promises stops the run.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "decode.h"

#define ZANVO_STRINGIFY2(x) #x
#define ZANVO_STRINGIFY(x) ZANVO_STRINGIFY2(x)
#define ZANVO_FUZZ_NAME ZANVO_STRINGIFY(ZANVO_FUZZ_DECODER)

// A few bytes make a GIF screen of the full budget (256 MiB), legitimately, and every
// mutation of such an input then costs seconds. The GIF target keeps to screens of up to
// 4 Mi pixels so that it explores the code instead; the unit tests cover the budget.
bool WorthDecoding(const uint8_t* data, size_t size) {
  if (!std::strstr(ZANVO_FUZZ_NAME, "Gif") || size < 10) return true;
  const int64_t w = data[6] | (data[7] << 8), h = data[8] | (data[9] << 8);
  return w * h <= 4 * 1024 * 1024;
}

#if defined(ZANVO_FUZZ_PLAYER)
// An animation played frame by frame, round more than once: every frame the size of the
// screen, its first frame (at the start and each time it comes round) what the box shows
// of the file, which is the whole decode's first frame placed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WorthDecoding(data, size)) return 0;
  const zanvo::BoxView box{250, 250, 2, 0x123456, {}};
  const zanvo::PlacedPicture shown = zanvo::PlaceGif(data, size, box);
  if (shown.pixels != zanvo::PlaceDecoded(zanvo::DecodeGif(data, size), box).pixels) std::abort();
  std::unique_ptr<zanvo::GifAnimation> gif = zanvo::GifAnimation::Open(data, size);
  if (!gif) {
    if (!shown.empty()) std::abort();
    return 0;
  }
  const auto first_frame_shown = [&] {
    return gif->index() != 0 ||
           zanvo::PlaceFrame(gif->frame().data(), gif->width(), gif->height(), true, box).pixels == shown.pixels;
  };
  if (!first_frame_shown()) std::abort();
  const size_t pixels = static_cast<size_t>(gif->width()) * gif->height();
  for (int i = 0; i < 40 && gif->Next(); ++i) {
    if (gif->frame().size() != pixels * 4 || gif->delay_ms() <= zanvo::kShortFrameDelayMs) std::abort();
    if (!first_frame_shown()) std::abort();
  }
  return 0;
}
#elif defined(ZANVO_FUZZ_PLACER)
// The part a framed box shows, from the input's last eight bytes (four signed 16-bit
// numbers: left, top, width, height), which the formats ignore after their end.
zanvo::PictureRect PartFrom(const uint8_t* data, size_t size) {
  if (size < 8) return {};
  const uint8_t* p = data + size - 8;
  const auto at = [p](int i) { return static_cast<int>(static_cast<int16_t>(p[i * 2] | p[i * 2 + 1] << 8)); };
  return {at(0), at(1), at(2), at(3)};
}

// A placing path: every display mode in the editor's box and in a tiny one; what comes
// out must be what the box asked for.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WorthDecoding(data, size)) return 0;
  const zanvo::PictureRect part = PartFrom(data, size);
  const zanvo::BoxView boxes[] = {{250, 250, 0, 0x00FF00, {}},
                                  {250, 250, 1, 0, {}},
                                  {250, 250, 2, 0x123456, {}},
                                  {3, 5, 2, 0, {}},
                                  {250, 250, zanvo::kFramedMode, 0x654321, part},
                                  {3, 5, zanvo::kFramedMode, 0, part}};
  for (const zanvo::BoxView& box : boxes) {
    const zanvo::PlacedPicture p = zanvo::ZANVO_FUZZ_PLACER(data, size, box);
    if (p.empty()) continue;
    const zanvo::BoxFit fit = zanvo::FitInBox(p.natural_width, p.natural_height, box);
    if (p.width != fit.width || p.height != fit.height || !(p.placed == fit.placed) ||
        p.pixels.size() != static_cast<size_t>(p.width) * p.height * 4)
      std::abort();
    for (size_t i = 3; i < p.pixels.size(); i += 4)
      if (p.pixels[i] != 255) std::abort();
  }
  return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WorthDecoding(data, size)) return 0;
  const zanvo::Picture p = zanvo::ZANVO_FUZZ_DECODER(data, size);
  if (p.empty()) return 0;
  const int64_t pixels = int64_t{p.width} * p.height;
  if (p.width < 1 || p.height < 1 || p.width > zanvo::kMaxPictureSide || p.height > zanvo::kMaxPictureSide ||
      pixels > zanvo::kMaxPicturePixels || p.frames.size() > static_cast<size_t>(zanvo::kMaxAnimationFrames) ||
      static_cast<int64_t>(p.frames.size()) * pixels > zanvo::kMaxAnimationPixels)
    std::abort();
  bool opaque = true;
  for (const zanvo::PictureFrame& f : p.frames) {
    if (f.pixels.size() != static_cast<size_t>(pixels) * 4) std::abort();
    if (p.frames.size() > 1 && f.delay_ms <= zanvo::kShortFrameDelayMs) std::abort();
    for (size_t i = 3; i < f.pixels.size(); i += 4) opaque &= f.pixels[i] == 255;
  }
  if (opaque == p.has_alpha) std::abort();
  return 0;
}
#endif
