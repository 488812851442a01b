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
#include <memory>
#include <string>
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

// The same encoding one frame at a time, for callers that make frames as they go: it keeps
// only what was shown, the frame waiting for its successor (which decides how it is
// disposed) and the output so far. The bytes equal EncodeGif's for the same frames.
class GifEncoder {
 public:
  GifEncoder();
  ~GifEncoder();
  GifEncoder(const GifEncoder&) = delete;
  GifEncoder& operator=(const GifEncoder&) = delete;

  // False for a size EncodeGif refuses, or when memory is refused.
  bool Begin(int width, int height, const GifEncodeOptions& options = {});
  // One frame of width*height BGRA pixels, read during the call only; it is written when
  // the next one comes or at Finish. False once anything failed: the encoding is lost.
  bool Add(const uint8_t* bgra, int delay_ms);
  // The frames written so far; the last added one waits until Finish.
  int written() const;
  // The GIF, or empty bytes when no frame was added or anything failed. Ends the encoding.
  std::vector<uint8_t> Finish();
  // The same into `out`, which then needs no copy to become a string of bytes; false (and
  // `out` empty) when it failed.
  bool Finish(std::string& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zanvo
