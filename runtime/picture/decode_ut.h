// Helpers of the picture decoders' unit tests: decoding and placing fixture bytes,
// comparing pixels, and rewriting a built file's header fields.
#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "decode.h"
#include "decode_fixtures.h"
#include "decode_internal.h"

namespace zanvo::picture_test {

using fixtures::ByteVec;
using fixtures::Indexed;
using fixtures::Rgba;

inline Picture Decode(const ByteVec& v) { return DecodePicture(v.data(), v.size()); }
inline PlacedPicture Place(const ByteVec& v, int w, int h, int mode, uint32_t background = 0) {
  return PlacePictureData(v.data(), v.size(), BoxView{w, h, mode, background, {}});
}

// The reference every fast path is held to: the whole picture decoded, then placed.
inline PlacedPicture PlaceWhole(const ByteVec& v, int w, int h, int mode, uint32_t background = 0) {
  return PlaceDecoded(DecodePicture(v.data(), v.size()), BoxView{w, h, mode, background, {}});
}

// A w x h box showing `part` of the picture.
inline BoxView Framed(int w, int h, PictureRect part, uint32_t background = 0) {
  return BoxView{w, h, kFramedMode, background, part};
}

inline ByteVec Cut(const ByteVec& v, size_t n) { return ByteVec(v.begin(), v.begin() + std::min(n, v.size())); }

inline Rgba PixelAt(const Picture& p, size_t frame, int x, int y) {
  const uint8_t* px = p.frames[frame].pixels.data() + (static_cast<size_t>(y) * p.width + x) * 4;
  return Rgba{px[2], px[1], px[0], px[3]};
}

inline std::string Show(Rgba c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) +
         ")";
}

// Every pixel of a frame against the expected colour, within a tolerance per channel.
inline testing::AssertionResult PixelsAre(const Picture& p, size_t frame, int width, int height,
                                          const std::function<Rgba(int, int)>& want, int tolerance = 0) {
  if (p.width != width || p.height != height || frame >= p.frames.size())
    return testing::AssertionFailure() << "picture " << p.width << "x" << p.height << " with " << p.frames.size()
                                       << " frames";
  if (p.frames[frame].pixels.size() != static_cast<size_t>(width) * height * 4)
    return testing::AssertionFailure() << "pixel buffer of " << p.frames[frame].pixels.size();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba got = PixelAt(p, frame, x, y), exp = want(x, y);
      if (std::abs(got.r - exp.r) > tolerance || std::abs(got.g - exp.g) > tolerance ||
          std::abs(got.b - exp.b) > tolerance || got.a != exp.a)
        return testing::AssertionFailure()
               << "at " << x << "," << y << ": " << Show(got) << " instead of " << Show(exp);
    }
  }
  return testing::AssertionSuccess();
}

inline std::function<Rgba(int, int)> Opaque(const Indexed& img) {
  return [&img](int x, int y) {
    Rgba c = img.At(x, y);
    c.a = 255;
    return c;
  };
}

// Writes a little-endian 32-bit value into a built file.
inline ByteVec Patch32(ByteVec v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
  return v;
}

// Rewrites IHDR's size and its CRC.
inline ByteVec PngWithSize(ByteVec v, uint32_t width, uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    v[16 + i] = (width >> (24 - 8 * i)) & 0xFF;
    v[20 + i] = (height >> (24 - 8 * i)) & 0xFF;
  }
  const uint32_t crc = static_cast<uint32_t>(crc32(0, v.data() + 12, 17));
  for (int i = 0; i < 4; ++i) v[29 + i] = (crc >> (24 - 8 * i)) & 0xFF;
  return v;
}

// Rewrites the size in the frame header (SOF0/SOF2).
inline ByteVec JpegWithSize(ByteVec v, uint16_t width, uint16_t height) {
  for (size_t i = 2; i + 9 < v.size(); ++i) {
    if (v[i] == 0xFF && (v[i + 1] == 0xC0 || v[i + 1] == 0xC2)) {
      v[i + 5] = height >> 8, v[i + 6] = height & 0xFF;
      v[i + 7] = width >> 8, v[i + 8] = width & 0xFF;
      break;
    }
  }
  return v;
}

// The four colours of the GIF fixtures: red, green, blue and white.
inline const std::vector<Rgba> kGifColours = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

// One colour index over the whole frame.
inline Indexed Solid(int w, int h, uint8_t index) {
  return Indexed{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, index), {}};
}

}  // namespace zanvo::picture_test
