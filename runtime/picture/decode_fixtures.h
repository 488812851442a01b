// Small pictures in every format the decoders read, made from scratch for the tests and
// for the fuzzers' seed corpus: hand-built BMP, ICO/CUR and PCX bytes, and PNG, JPEG and
// GIF written with the encoders of the same libraries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zanvo::fixtures {

using ByteVec = std::vector<uint8_t>;

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba& x, const Rgba& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }
};

// An image as palette indices; true-colour writers store each index's colour.
struct Indexed {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> index;  // width*height, rows top-down
  std::vector<Rgba> palette;

  Rgba At(int x, int y) const { return palette[index[static_cast<size_t>(y) * width + x]]; }
};

// A true-colour image.
struct TrueColour {
  int width = 0;
  int height = 0;
  std::vector<Rgba> px;  // rows top-down

  Rgba At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Smooth shading, edges and grain: compresses, decodes and shrinks like a photograph, not
// like a flat test pattern. With alpha, opaque in the middle and fading out to the edges.
TrueColour Photo(int width, int height, bool alpha);

// A width x height image whose pixels cycle through `colours` distinct palette entries
// (at most 256), in square blocks of `block` pixels, differing from row to row.
Indexed Pattern(int width, int height, int colours, int block = 1);

// --- hand-built formats ---
struct DibOptions {
  int bpp = 24;  // 1, 4, 8, 16, 24, 32
  bool top_down = false;
  int header_size = 40;      // 12 (OS/2 core), 40, 108, 124
  uint32_t compression = 0;  // written as given; 3 adds plain BGR bit fields
  uint32_t clr_used = 0;
};
ByteVec MakeBmp(const Indexed& image, const DibOptions& options);

// An icon image as DIB: XOR image and AND mask (a set bit where the palette alpha is 0);
// 32-bit images carry the palette alpha in their fourth byte unless alpha_in_pixels is off.
ByteVec MakeIconDib(const Indexed& image, int bpp, bool alpha_in_pixels = true);

struct IconEntry {
  uint8_t width = 0, height = 0, colour_count = 0;
  ByteVec image;  // DIB or PNG
};
ByteVec MakeIcon(int type, const std::vector<IconEntry>& entries);  // 1 ICO, 2 CUR

ByteVec MakePcx8(const Indexed& image, uint8_t version = 5);
ByteVec MakePcxMono(const Indexed& image);  // index 0 black, anything else white

// --- library encoders ---
enum class PngKind { kRgba, kRgb, kPalette, kGray16 };
ByteVec MakePng(const Indexed& image, PngKind kind, bool interlaced = false);
ByteVec MakePng(const TrueColour& image, PngKind kind, bool interlaced = false);  // not kPalette

// Colour is stored as 4:2:0 (colour at half the size both ways) unless 4:2:2 (half as
// wide) or 4:4:0 (half as high) is asked for.
enum class JpegKind { kRgb, kGray, kProgressive, kAdobeCmyk, kRgb422, kRgb440 };
ByteVec MakeJpeg(const Indexed& image, JpegKind kind);
ByteVec MakeJpeg(const TrueColour& image, JpegKind kind);

struct GifFrame {
  int left = 0, top = 0;
  Indexed image;  // its palette becomes the local colour table if non-empty
  int disposal = 0;
  int delay_cs = 0;  // hundredths of a second
  int transparent = -1;
  bool interlaced = false;
  bool control = true;  // write a graphic control extension
};
// The global colour table is `palette` (padded to a power of two; empty: none).
ByteVec MakeGif(int width, int height, const std::vector<Rgba>& palette, const std::vector<GifFrame>& frames);

}  // namespace zanvo::fixtures
