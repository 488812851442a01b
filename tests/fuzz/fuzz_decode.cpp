// One decoder under libFuzzer (ZANVO_FUZZ_DECODER names it). Besides the sanitizers'
// findings, a picture that breaks the decoders' promises stops the run.
#include <cstdint>
#include <cstdlib>

#include "decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zanvo::Picture p = zanvo::ZANVO_FUZZ_DECODER(data, size);
  if (p.empty()) return 0;
  const int64_t pixels = int64_t{p.width} * p.height;
  if (p.width < 1 || p.height < 1 || p.width > zanvo::kMaxPictureSide ||
      p.height > zanvo::kMaxPictureSide || pixels > zanvo::kMaxPicturePixels ||
      p.frames.size() > static_cast<size_t>(zanvo::kMaxAnimationFrames) ||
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
