// Animated GIF writing for gif.dll: whole frames in, GIF bytes out. No windows.h here, so it
// builds natively for unit tests, sanitizers and the benchmark.
//
// Each frame gets a colour table of its own: the exact colours when there are few enough,
// else a palette chosen for that frame, optionally with error diffusion. A frame stores only
// the rectangle that differs from what is shown before it, and inside that rectangle the
// pixels that stay as they were are written transparent, which packs better. Pixels whose
// alpha is below 128 are transparent, the rest opaque.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace zanvo {

// The largest picture the encoder takes; GIF itself stores sides up to 65535.
constexpr int kMaxGifSide = 65535;
constexpr int64_t kMaxGifPixels = 8192LL * 8192;

struct GifSourceFrame {
  const uint8_t* bgra = nullptr;  // width*height*4 bytes: B, G, R, A; rows top-down
  int delay_ms = 100;             // stored in hundredths of a second, rounded
};

struct GifEncodeOptions {
  int loop_count = 0;  // 0 plays forever; n > 0 plays n times
  bool dither = true;  // error diffusion where a frame has more colours than fit
};

// Called after each frame is written with (frames done, frames in all); returning false
// stops the encoding, which then fails.
using GifProgress = std::function<bool(int, int)>;

// The GIF, or empty bytes when it cannot be made: no frames, a size outside 1..kMaxGifSide
// or above kMaxGifPixels, a frame without pixels, memory refused, or stopped by progress.
std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<GifSourceFrame>& frames,
                               const GifEncodeOptions& options = {}, const GifProgress& progress = {});

}  // namespace zanvo
