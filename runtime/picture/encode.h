// Picture writing for the editor's saves: plain pixels in, file bytes out. No windows.h
// here, so the encoders build natively for unit tests and sanitizers. One encoder a file.
#pragma once
#include <cstdint>
#include <vector>

namespace zanvo {

// Pixels as the decoders give them: width*height*4 bytes, B, G, R, A, rows top-down.
struct PixelsView {
  const uint8_t* bgra = nullptr;
  int width = 0;
  int height = 0;
};

// Caption edges are what users look at: a high quality and full-resolution colour
// (no chroma subsampling) keep them sharp.
constexpr int kJpegSaveQuality = 93;

// Baseline JPEG, 4:4:4, alpha ignored; empty when the size is outside what JPEG stores
// (1..65500 a side), the pixels are missing, or libjpeg fails.
std::vector<uint8_t> EncodeJpeg(const PixelsView& picture, int quality = kJpegSaveQuality);

// PNG, 8-bit RGB, or RGBA when some pixel is not fully opaque; empty when the size is
// outside 1..kMaxEncodeSide, the pixels are missing, or libpng fails.
std::vector<uint8_t> EncodePng(const PixelsView& picture);

// BMP, 24-bit bottom-up without colour table, alpha ignored; empty like EncodePng.
std::vector<uint8_t> EncodeBmp(const PixelsView& picture);

// The largest side PNG and BMP are written for: what the decoders read back.
constexpr int kMaxEncodeSide = 32767;

}  // namespace zanvo
