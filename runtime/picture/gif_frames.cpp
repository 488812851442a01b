/*
 * Prepares GIF-maker frames: scales a BGRA picture onto the animation's canvas or into a square
 * box, renders an opaque BMP preview, converts delays between typed seconds and milliseconds, and
 * counts a GIF's images without decoding it. Each picture routine first checks the frame with
 * Valid, takes its target rectangle from PlacePicture and scales through Resample. PreviewBmp
 * shrinks through ShrinkToFit first, so a preview never exceeds its box.
 */
#include "gif_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "decode.h"

namespace zanvo {

namespace {

// Shrinks (or copies) a picture to w x h, each output pixel the average of the source
// pixels under it, colours weighted by their alpha.
std::vector<uint8_t> Resample(const MakerFrame& f, int w, int h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // Output row y reads source rows y*H/h up to (y+1)*H/h, and always at least one; 40 source
    // rows into 10 give output row 3 the source rows 12 to 15.
    const int y0 = static_cast<int>(int64_t{y} * f.height / h);
    const int y1 = std::max(y0 + 1, static_cast<int>(int64_t{y + 1} * f.height / h));
    for (int x = 0; x < w; ++x) {
      const int x0 = static_cast<int>(int64_t{x} * f.width / w);
      const int x1 = std::max(x0 + 1, static_cast<int>(int64_t{x + 1} * f.width / w));
      uint64_t sum[3] = {0, 0, 0}, alpha = 0, n = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* p = f.bgra.data() + (static_cast<size_t>(sy) * f.width + x0) * 4;
        for (int sx = x0; sx < x1; ++sx, p += 4) {
          // Colour is weighted by alpha, so a clear pixel adds no colour but still counts in n,
          // which lowers the averaged alpha.
          for (int c = 0; c < 3; ++c) sum[c] += uint64_t{p[c]} * p[3];
          alpha += p[3];
          ++n;
        }
      }
      uint8_t* o = out.data() + (static_cast<size_t>(y) * w + x) * 4;
      // Rounded division: one white, two black and one clear pixel give colour (65025 + 382) / 765
      // = 85 and alpha (765 + 2) / 4 = 191. An area where every pixel is clear gets colour 0.
      for (int c = 0; c < 3; ++c) o[c] = alpha ? static_cast<uint8_t>((sum[c] + alpha / 2) / alpha) : 0;
      o[3] = static_cast<uint8_t>((alpha + n / 2) / n);
    }
  }
  return out;
}

bool Valid(const MakerFrame& f) {
  return f.width > 0 && f.height > 0 && f.bgra.size() == static_cast<size_t>(f.width) * f.height * 4;
}

void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> FitFrame(const MakerFrame& frame, int width, int height) {
  // Negative sizes give an empty buffer; zero bytes are the transparent background left where the
  // picture does not reach.
  std::vector<uint8_t> out(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4, 0);
  if (!Valid(frame) || out.empty()) return out;
  const PictureRect r = PlacePicture(width, height, frame.width, frame.height, 2);
  if (r.width <= 0 || r.height <= 0) return out;
  const std::vector<uint8_t> placed = Resample(frame, r.width, r.height);
  for (int y = 0; y < r.height; ++y) {
    const int oy = r.top + y;
    // The placed rectangle may overhang the canvas, so each pixel is clipped to it.
    if (oy < 0 || oy >= height) continue;
    for (int x = 0; x < r.width; ++x) {
      const int ox = r.left + x;
      if (ox < 0 || ox >= width) continue;
      std::copy_n(placed.data() + (static_cast<size_t>(y) * r.width + x) * 4, 4,
                  out.data() + (static_cast<size_t>(oy) * width + ox) * 4);
    }
  }
  return out;
}

MakerFrame ShrinkToFit(MakerFrame frame, int side) {
  if (!Valid(frame) || side <= 0 || (frame.width <= side && frame.height <= side)) return frame;
  const PictureRect r = PlacePicture(side, side, frame.width, frame.height, 2);
  // A 1000x1 frame in a 10 box rounds to height 0; raising it to 1 keeps the returned frame valid.
  const int w = std::max(r.width, 1), h = std::max(r.height, 1);
  std::vector<uint8_t> pixels = Resample(frame, w, h);
  return MakerFrame{w, h, std::move(pixels), frame.delay_ms};
}

std::string PreviewBmp(const MakerFrame& frame, int side) {
  if (!Valid(frame) || side <= 0) return std::string();
  MakerFrame shown = ShrinkToFit(frame, side);
  const int w = shown.width, h = shown.height;
  std::vector<uint8_t>& pixels = shown.bgra;
  BlendOverColour(pixels, 0xFFFFFF);
  // 24-bit rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
  const size_t row = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  // 54 bytes of headers: the 14-byte file header, then the 40-byte info header from offset 14.
  std::string bmp(54 + row * h, '\0');
  bmp[0] = 'B', bmp[1] = 'M';
  Put32(bmp, 2, static_cast<uint32_t>(bmp.size()));
  Put32(bmp, 10, 54);
  Put32(bmp, 14, 40);
  Put32(bmp, 18, static_cast<uint32_t>(w));
  Put32(bmp, 22, static_cast<uint32_t>(h));
  bmp[26] = 1, bmp[28] = 24;
  Put32(bmp, 34, static_cast<uint32_t>(row * h));
  for (int y = 0; y < h; ++y) {  // bottom row first
    // A positive height means rows are stored bottom-up, so source row y lands in file row h-1-y.
    char* out = bmp.data() + 54 + row * (h - 1 - y);
    const uint8_t* in = pixels.data() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; ++x, in += 4, out += 3) out[0] = char(in[0]), out[1] = char(in[1]), out[2] = char(in[2]);
  }
  return bmp;
}

int ParseDelaySeconds(const std::string& text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return -1;
  const size_t end = text.find_last_not_of(' ') + 1;
  const std::string number = text.substr(begin, end - begin);
  // Digits with at most one point: no signs, exponents or words.
  if (number.find_first_not_of("0123456789.") != std::string::npos || number == "." ||
      std::count(number.begin(), number.end(), '.') > 1)
    return -1;
  // "0.014" gives 1.4, rounded to 1 hundredth, so 10 ms; "0.004" rounds to 0 and is refused. 65535
  // fills a GIF's 16-bit delay.
  const long hundredths = std::lround(std::strtod(number.c_str(), nullptr) * 100);
  if (hundredths < 1 || hundredths > 65535) return -1;
  return static_cast<int>(hundredths * 10);
}

std::string FormatDelaySeconds(int delay_ms) {
  char text[32];
  // Two decimals, then trailing zeros and a bare point are dropped: 2000 prints "2.00", becomes
  // "2." and then "2".
  std::snprintf(text, sizeof text, "%.2f", delay_ms / 1000.0);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

int CountGifImages(const uint8_t* data, size_t size) {
  if (!data || size < 13 || data[0] != 'G' || data[1] != 'I' || data[2] != 'F') return 0;
  // A table is present when bit 0x80 is set and holds 2^(N+1) three-byte entries, N being the low
  // 3 bits: flags 0xF7 give 768 bytes.
  auto table = [](uint8_t flags) { return flags & 0x80 ? size_t{3} << ((flags & 7) + 1) : size_t{0}; };
  size_t at = 13 + table(data[10]);
  // Skips length-prefixed sub-blocks and their zero terminator; on cut data at may pass size,
  // which the outer loop's test catches.
  auto skip_blocks = [&] {
    while (at < size && data[at] != 0) at += size_t{data[at]} + 1;
    ++at;
  };
  int images = 0;
  while (at < size) {
    const uint8_t kind = data[at++];
    if (kind == 0x21) {  // an extension: its label, then sub-blocks
      ++at;
      skip_blocks();
    } else if (kind == 0x2C) {  // an image: descriptor, colour table, code size, data
      // Counted before the bounds check, so an image cut off after its separator still counts.
      ++images;
      if (at + 9 > size) break;
      // The 9-byte descriptor's flags sit at at+8; after the descriptor come the local table and
      // the one-byte code size.
      at += 9 + table(data[at + 8]) + 1;
      skip_blocks();
    } else {
      break;  // the trailer, or what no GIF holds
    }
  }
  return images;
}

}  // namespace zanvo
