// The GIF encoder under libFuzzer: any picture the decoders make from the input is encoded
// and decoded again. Besides the sanitizers' findings, a round trip that changes the size,
// the number of frames or which pixels are transparent stops the run.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "decode.h"
#include "gif_encode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte picks the options; small pictures keep each run quick.
  zanvo::GifEncodeOptions options;
  options.dither = data[0] & 1;
  options.loop_count = data[0] >> 1;
  const zanvo::Picture p = zanvo::DecodePicture(data + 1, size - 1);
  if (p.empty() || int64_t{p.width} * p.height > 256 * 256 || p.frames.size() > 16) return 0;
  std::vector<zanvo::GifSourceFrame> frames;
  for (const zanvo::PictureFrame& f : p.frames) frames.push_back({f.pixels.data(), f.delay_ms});
  const std::vector<uint8_t> gif = zanvo::EncodeGif(p.width, p.height, frames, options);
  if (gif.empty()) std::abort();
  const zanvo::Picture back = zanvo::DecodePicture(gif.data(), gif.size());
  if (back.width != p.width || back.height != p.height || back.frames.size() != p.frames.size()) std::abort();
  for (size_t k = 0; k < p.frames.size(); ++k)
    for (size_t i = 3; i < p.frames[k].pixels.size(); i += 4)
      if ((p.frames[k].pixels[i] >= 128) != (back.frames[k].pixels[i] == 255)) std::abort();
  return 0;
}
