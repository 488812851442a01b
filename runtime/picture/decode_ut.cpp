/*
 * Tests for the picture decoders and the code that places pictures in a box. They cover
 * recognition by leading bytes, each format's decoder including GIF animation, the inputs that
 * must give no picture, and the placement maths. Files come from fixtures and are then patched at
 * header offsets to make damaged or oversize cases. Decoded pixels are B, G, R, A bytes and are
 * compared through PixelAt and PixelsAre. Fast placement is held to PlaceWhole (a whole decode,
 * then placing) and to AreaAverage (shrinking computed straight from its definition). A malloc
 * replacement, or the address sanitizer's hook, bounds the largest block a hostile PNG can make
 * libpng request.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <functional>
#include <string>

#include "decode.h"
#include "decode_fixtures.h"
#include "decode_internal.h"

namespace zanvo {
namespace {

using fixtures::ByteVec;
using fixtures::Indexed;
using fixtures::Rgba;

// Both helpers go through the entry points that detect the format, so each test exercises
// recognition as well as the decoder. Place builds its box from width, height, mode and a
// background colour that defaults to 0.
Picture Decode(const ByteVec& v) { return DecodePicture(v.data(), v.size()); }
PlacedPicture Place(const ByteVec& v, int w, int h, int mode, uint32_t background = 0) {
  return PlacePictureData(v.data(), v.size(), BoxView{w, h, mode, background});
}

// The reference every fast path is held to: the whole picture decoded, then placed.
PlacedPicture PlaceWhole(const ByteVec& v, int w, int h, int mode, uint32_t background = 0) {
  // Placing here starts from a complete decode, so no row-by-row shortcut is involved; the fast
  // Place results are compared against this one.
  return PlaceDecoded(DecodePicture(v.data(), v.size()), BoxView{w, h, mode, background});
}

// The allocation watch. libpng and zlib allocate with malloc; a block far beyond what a
// file needs is a fault even where its failure leaves no picture, the right result anyway.
std::atomic<bool> watching{false};
// Largest block size seen while watching; LargestAllocationIn resets it to 0 before each run.
std::atomic<size_t> largest{0};

// Runs inside malloc or the sanitizer's hook, so it must not allocate itself; it touches only
// atomics.
void NoteAllocation(size_t n) {
  // Outside a watched run it returns at once, so allocations elsewhere in the program leave the
  // maximum alone.
  if (!watching.load(std::memory_order_relaxed)) return;
  size_t seen = largest.load(std::memory_order_relaxed);
  // Raises the maximum without a lock. On failure compare_exchange_weak reloads seen with the
  // current value, and the loop ends once seen is at least n. With largest at 100, n = 40 leaves
  // at once and n = 300 stores 300.
  while (n > seen && !largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {}
}

}  // namespace
}  // namespace zanvo

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns malloc; it reports each allocation to a hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
// Passes each reported size to the same watch that the malloc replacement feeds; the address plays
// no part.
void OnMalloc(const volatile void*, size_t n) { zanvo::NoteAllocation(n); }
void OnFree(const volatile void*) {}
// Initialising this namespace-scope constant installs the hooks during static initialisation,
// before any test body runs.
const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
// Takes the place of the C library's malloc for the whole program, libpng's included.
extern "C" void* __libc_malloc(size_t);
// A malloc with C linkage defined in the test binary replaces the C library's for every caller,
// libpng and zlib included. Each request is noted and then served by __libc_malloc, which does not
// come back through this function.
extern "C" void* malloc(size_t n) {
  zanvo::NoteAllocation(n);
  return __libc_malloc(n);
}
#endif

namespace zanvo {
namespace {

// The largest block asked of malloc while `run` runs.
template <typename F>
size_t LargestAllocationIn(F run) {
  // Resetting first drops the previous run's maximum. The flag goes on only afterwards and off
  // before the read, so the result covers allocations made while run() executes, on any thread.
  largest = 0;
  watching = true;
  run();
  watching = false;
  return largest;
}

// Keeps the first n bytes. An n larger than the file keeps all of it, so callers can subtract or
// pass large counts without checking.
ByteVec Cut(const ByteVec& v, size_t n) { return ByteVec(v.begin(), v.begin() + std::min(n, v.size())); }
ByteVec Text(const std::string& s) { return ByteVec(s.begin(), s.end()); }

Rgba PixelAt(const Picture& p, size_t frame, int x, int y) {
  // Pixels are B, G, R, A rows with no padding, so (x, y) starts at byte (y * width + x) * 4. In a
  // 6-wide picture, (2, 1) starts at byte 32. The bytes are reordered into an Rgba.
  const uint8_t* px = p.frames[frame].pixels.data() + (static_cast<size_t>(y) * p.width + x) * 4;
  return Rgba{px[2], px[1], px[0], px[3]};
}

std::string Show(Rgba c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) +
         ")";
}

// Every pixel of a frame against the expected colour, within a tolerance per channel.
testing::AssertionResult PixelsAre(const Picture& p, size_t frame, int width, int height,
                                   const std::function<Rgba(int, int)>& want, int tolerance = 0) {
  // Size, frame index and buffer length are checked before any pixel is read, so a wrong or empty
  // picture fails with a message rather than reading out of range.
  if (p.width != width || p.height != height || frame >= p.frames.size())
    return testing::AssertionFailure() << "picture " << p.width << "x" << p.height << " with " << p.frames.size()
                                       << " frames";
  if (p.frames[frame].pixels.size() != static_cast<size_t>(width) * height * 4)
    return testing::AssertionFailure() << "pixel buffer of " << p.frames[frame].pixels.size();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Colour channels may differ by up to tolerance, but alpha must match exactly. The first
      // pixel that mismatches ends the check and is named in the failure.
      const Rgba got = PixelAt(p, frame, x, y), exp = want(x, y);
      if (std::abs(got.r - exp.r) > tolerance || std::abs(got.g - exp.g) > tolerance ||
          std::abs(got.b - exp.b) > tolerance || got.a != exp.a)
        return testing::AssertionFailure()
               << "at " << x << "," << y << ": " << Show(got) << " instead of " << Show(exp);
    }
  }
  return testing::AssertionSuccess();
}

// The returned function refers to img itself, not a copy, so img must outlive every call. Each
// pixel takes the image's colour with alpha forced to 255.
std::function<Rgba(int, int)> Opaque(const Indexed& img) {
  return [&img](int x, int y) {
    Rgba c = img.At(x, y);
    c.a = 255;
    return c;
  };
}

// ---------------------------------------------------------------- recognition

TEST(RecognisePicture, LeadingBytesOnly) {
  // Each case pins one rule of recognition. Every case recognised as a format is exactly 8 bytes
  // long, and each shorter one gives kNone.
  struct Case {
    std::string bytes;
    PictureFormat format;
  } cases[] = {
      {"", PictureFormat::kNone},
      {"BM\x10\0\0", PictureFormat::kNone},  // 5 bytes
      {std::string("GIF89a\x01", 7), PictureFormat::kNone},
      {std::string("GIF89a\x01\0", 8), PictureFormat::kGif},
      {std::string("GIF87a\x01\0", 8), PictureFormat::kGif},
      {std::string("GIF88a\x01\0", 8), PictureFormat::kNone},
      {std::string("BM\0\0\0\0\0\0", 8), PictureFormat::kBmp},
      {std::string("\xFF\xD8\xFF\xE0\0\0\0\0", 8), PictureFormat::kJpeg},
      {std::string("\x89PNG\r\n\x1A\n", 8), PictureFormat::kPng},
      {std::string("\0\0\1\0\1\0\x20\x20", 8), PictureFormat::kIco},
      {std::string("\0\0\1\0\0\0\x20\x20", 8), PictureFormat::kNone},  // no image
      {std::string("\0\0\2\0\2\0\x20\x20", 8), PictureFormat::kCur},
      {std::string("\0\0\3\0\1\0\x20\x20", 8), PictureFormat::kNone},
      {std::string("\x0A\x05\x01\x08\0\0\0\0", 8), PictureFormat::kPcx8},
      {std::string("\x0A\x00\x01\x08\0\0\0\0", 8), PictureFormat::kPcx8},
      {std::string("\x0A\x06\x01\x08\0\0\0\0", 8), PictureFormat::kNone},
      {std::string("\x0A\x05\x00\x08\0\0\0\0", 8), PictureFormat::kNone},
      {std::string("\x0A\x03\x01\x01\0\0\0\0", 8), PictureFormat::kPcxMono},
      {std::string("\x0A\x05\x01\x01\0\0\0\0", 8), PictureFormat::kNone},
      {std::string("\x0A\x03\x01\x04\0\0\0\0", 8), PictureFormat::kNone},
      {"This is a text file, not a picture.\r\n", PictureFormat::kNone},
  };
  for (const Case& c : cases) {
    const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(RecognisePicture(p, c.bytes.size()), c.format) << testing::PrintToString(c.bytes);
    // Input recognised as nothing must also decode to nothing, so the decoder agrees with
    // recognition on these bytes.
    if (c.format == PictureFormat::kNone) {
      EXPECT_TRUE(DecodePicture(p, c.bytes.size()).empty()) << testing::PrintToString(c.bytes);
    }
  }
  // A null pointer with a non-zero size and an empty Bytes block both give an empty picture.
  EXPECT_TRUE(DecodePicture(nullptr, 100).empty());
  EXPECT_TRUE(DecodePicture(Bytes()).empty());
}

TEST(DecodePicture, FormatComesFromBytesNotFromAnythingElse) {
  // The same pixels through every lossless format: the leading bytes pick the decoder.
  const Indexed img = fixtures::Pattern(6, 4, 4);
  fixtures::DibOptions bmp;
  const ByteVec files[] = {
      fixtures::MakeBmp(img, bmp),
      fixtures::MakePng(img, fixtures::PngKind::kRgb),
      fixtures::MakePcx8(img),
      fixtures::MakeGif(6, 4, img.palette, {fixtures::GifFrame{0, 0, Indexed{6, 4, img.index, {}}}}),
      fixtures::MakeIcon(1, {{6, 4, 0, fixtures::MakeIconDib(img, 24)}}),
  };
  for (const ByteVec& f : files) {
    // Each file goes through the Bytes overload with no hint of its format; only its leading bytes
    // can choose the decoder.
    Bytes block(f.data(), f.size());
    EXPECT_TRUE(PixelsAre(DecodePicture(block), 0, 6, 4, Opaque(img)));
  }
}

// ---------------------------------------------------------------- BMP

TEST(DecodeBmp, EveryDepthHeaderAndRowOrder) {
  struct Case {
    int bpp, header;
  } cases[] = {{1, 40},   {4, 40},   {8, 40}, {24, 40}, {32, 40}, {1, 108}, {8, 108},
               {24, 124}, {32, 124}, {1, 12}, {4, 12},  {8, 12},  {24, 12}};
  // Indexed depths use as many colours as their table can hold (1 << bpp, e.g. 16 at 4 bits). The
  // true-colour depths use 200 colours.
  for (const Case& c : cases) {
    // Odd width: every depth needs row padding somewhere.
    const Indexed img = fixtures::Pattern(13, 7, c.bpp <= 8 ? 1 << c.bpp : 200);
    for (bool top_down : {false, true}) {
      if (top_down && c.header == 12) continue;  // the core header cannot say top-down
      fixtures::DibOptions o;
      o.bpp = c.bpp;
      o.header_size = c.header;
      o.top_down = top_down;
      const Picture p = Decode(fixtures::MakeBmp(img, o));
      SCOPED_TRACE(testing::Message() << c.bpp << " bits, header " << c.header
                                      << (top_down ? ", top-down" : ", bottom-up"));
      EXPECT_TRUE(PixelsAre(p, 0, 13, 7, Opaque(img)));
      // Every case, the 32-bit ones included, must decode as opaque and report so.
      EXPECT_FALSE(p.has_alpha);
      EXPECT_EQ(p.frames.size(), 1u);
    }
  }
}

TEST(DecodeBmp, PlainBitFieldsAreAcceptedOthersNot) {
  const Indexed img = fixtures::Pattern(5, 3, 10);
  fixtures::DibOptions o;
  o.bpp = 32;
  o.compression = 3;
  // Compression 3 with 32 bits is the bit-fields layout. With the masks the fixture writes, it
  // must decode like the plain file.
  ByteVec plain = fixtures::MakeBmp(img, o);
  EXPECT_TRUE(PixelsAre(Decode(plain), 0, 5, 3, Opaque(img)));
  ByteVec swapped = plain;
  // Offset 14 + 40 is the first mask byte, after the 14-byte file header and a 40-byte info
  // header. The mask is little-endian, so this sets its lowest byte.
  swapped[14 + 40] = 0xFF;  // red mask now 0x00FF00FF
  EXPECT_TRUE(Decode(swapped).empty());
}

// Writes a little-endian 32-bit value into a built file.
ByteVec Patch32(ByteVec v, size_t at, uint32_t x) {
  // Bytes go lowest first: x = 0x00010203 writes 03, 02, 01, 00 at at..at+3. The vector is taken
  // by value, so the caller's copy stays as it was.
  for (int i = 0; i < 4; ++i) v[at + i] = (x >> (8 * i)) & 0xFF;
  return v;
}

TEST(DecodeBmp, WhatGivesNoPicture) {
  const Indexed img = fixtures::Pattern(5, 3, 16);
  fixtures::DibOptions o24;
  const ByteVec good = fixtures::MakeBmp(img, o24);
  fixtures::DibOptions o16;
  o16.bpp = 16;
  fixtures::DibOptions rle8;
  rle8.bpp = 8;
  rle8.compression = 1;
  fixtures::DibOptions fields24;
  fields24.compression = 3;
  // Offsets patched below follow the BMP layout: 10 is the pixel data offset, 14 the info header
  // size, 18 the width and 22 the height. 10000 x 10000 keeps each side within the limit but asks
  // for 100 million pixels. INT32_MIN is the one height whose negation does not fit 32 bits.
  struct Case {
    const char* what;
    ByteVec bytes;
  } cases[] = {
      {"16 bits", fixtures::MakeBmp(img, o16)},
      {"RLE8", fixtures::MakeBmp(img, rle8)},
      {"bit fields with 24 bits", fixtures::MakeBmp(img, fields24)},
      {"2 bits",
       [&] {
         ByteVec v = good;
         // File offset 28 is the info header's bit count (the 14-byte file header, then 14 bytes
         // into the info header). BMP defines no 2-bit depth.
         v[14 + 14] = 2;
         return v;
       }()},
      {"width 0", Patch32(good, 18, 0)},
      {"negative width", Patch32(good, 18, 0xFFFFFFFB)},
      {"height 0", Patch32(good, 22, 0)},
      {"header size huge", Patch32(good, 14, 0xFFFFFFFF)},
      {"header size 20", Patch32(good, 14, 20)},
      {"height INT32_MIN", Patch32(good, 22, 0x80000000)},
      {"width above the side limit", Patch32(good, 18, 32768)},
      {"pixels above the budget", Patch32(Patch32(good, 18, 10000), 22, 10000)},
      {"pixel offset beyond the file", Patch32(good, 10, 100000)},
      {"truncated pixels", Cut(good, good.size() - 16)},
      {"truncated header", Cut(good, 30)},
      {"truncated colour table", Cut(fixtures::MakeBmp(img,
                                                       [] {
                                                         fixtures::DibOptions o;
                                                         o.bpp = 8;
                                                         return o;
                                                       }()),
                                     14 + 40 + 100)},
  };
  // Each damaged file must give an empty picture; the case name in the message shows which one did
  // not.
  for (const Case& c : cases) EXPECT_TRUE(Decode(c.bytes).empty()) << c.what;
}

// Findings of the fuzzers, kept as they were found (inputs end exactly at the data's end).
TEST(DecodeBmp, FuzzFindings) {
  // Each input is kept byte for byte and must still decode to nothing.
  const ByteVec cases[] = {
      // 32-bit bit fields in a 42-byte header: the masks were read past the file's end.
      {0x42, 0x4d, 0xce, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x00,
       0x60, 0x40, 0x00, 0x00, 0x91, 0xda, 0x20, 0x00, 0x00, 0x20, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x92, 0xb4, 0x5a,
       0xfd, 0x29, 0xf7, 0x5a, 0x00, 0x00, 0x05, 0x20, 0x01, 0x00, 0x20, 0x00, 0x22, 0x5a, 0x0b, 0xde, 0x33, 0x5a},
  };
  for (const ByteVec& c : cases) EXPECT_TRUE(Decode(c).empty());
}

TEST(DecodeBmp, Boundaries) {
  // Side limit exactly: fine; the last row may lack its padding, nothing more.
  Indexed wide = fixtures::Pattern(kMaxPictureSide, 1, 3);
  // Default options write 24 bits per pixel, which the byte count beside the next line assumes.
  fixtures::DibOptions o;
  const ByteVec file = fixtures::MakeBmp(wide, o);  // 32767*3 = 98301 bytes + 3 padding
  EXPECT_EQ(Decode(file).width, kMaxPictureSide);
  // Losing the only row's 3 padding bytes still decodes. One byte more removes pixel data, and the
  // file gives nothing.
  EXPECT_FALSE(Decode(Cut(file, file.size() - 3)).empty());
  EXPECT_TRUE(Decode(Cut(file, file.size() - 4)).empty());

  // Indices beyond a shortened colour table draw black.
  Indexed img = fixtures::Pattern(4, 1, 8);
  o.bpp = 8;
  // The colour table has 2 entries while the pixels index further. Pixels 0 and 1 use the entries
  // that are present; pixels 2 and 3 fall outside the table.
  o.clr_used = 2;
  const Picture p = Decode(fixtures::MakeBmp(img, o));
  EXPECT_TRUE(PixelsAre(p, 0, 4, 1, [&](int x, int) {
    return x < 2 ? Rgba{img.palette[x].r, img.palette[x].g, img.palette[x].b, 255} : Rgba{0, 0, 0, 255};
  }));
}

// ---------------------------------------------------------------- ICO and CUR

// One solid image per entry, i+1 pixels wide, so the decoded width names the entry.
ByteVec IconOf(int type, const std::vector<std::pair<int, int>>& entries) {
  std::vector<fixtures::IconEntry> list;
  for (size_t i = 0; i < entries.size(); ++i) {
    Indexed img = fixtures::Pattern(static_cast<int>(i) + 1, 2, 1);
    // The width and colour bytes in the directory come from the case, but the DIB itself is i + 1
    // pixels wide. The decoded width therefore names the chosen entry whatever the directory says.
    list.push_back({static_cast<uint8_t>(entries[i].first), 2, static_cast<uint8_t>(entries[i].second),
                    fixtures::MakeIconDib(img, 24)});
  }
  return fixtures::MakeIcon(type, list);
}

// Rule from the test's name: take the first entry whose width byte is 32 and whose colour byte is
// 0 or above 15, otherwise the last entry. Types 1 (icon) and 2 (cursor) must choose alike.
TEST(DecodeIcon, ChoosesFirst32WideWithMoreThan15ColoursElseLast) {
  struct Case {
    std::vector<std::pair<int, int>> entries;  // (width byte, colour count byte)
    int chosen;
  } cases[] = {
      {{{16, 16}, {32, 16}, {32, 0}}, 1},
      {{{32, 2}, {32, 0}}, 1},   // 0 colours means 256 or more: counts as above 15
      {{{32, 15}, {48, 0}}, 1},  // 15 is not above 15: the last one
      {{{32, 16}, {32, 0}}, 0},
      {{{16, 0}, {48, 0}, {24, 0}}, 2},
      {{{0, 0}, {32, 0}, {16, 0}}, 1},  // width byte 0 is 256
      {{{32, 255}, {16, 16}}, 0},
      {{{32, 2}, {16, 16}}, 1},
      {{{32, 0}}, 0},
      {{{64, 0}}, 0},
  };
  for (int type : {1, 2}) {
    for (const Case& c : cases) {
      const Picture p = Decode(IconOf(type, c.entries));
      EXPECT_EQ(p.width, c.chosen + 1) << "type " << type << ", case chosen " << c.chosen;
    }
  }
}

TEST(DecodeIcon, MaskAndAlphaGiveTransparency) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    // 1-bit images get two colours and the others four. Index 1 is clear through the AND mask; at
    // 32 bits, index 2 is also half transparent through alpha.
    Indexed img = fixtures::Pattern(9, 5, bpp == 1 ? 2 : 4);
    img.palette[1].a = 0;  // masked out
    if (bpp == 32) img.palette[2].a = 128;
    const Picture p = Decode(fixtures::MakeIcon(1, {{9, 5, 0, fixtures::MakeIconDib(img, bpp)}}));
    SCOPED_TRACE(testing::Message() << bpp << " bits");
    EXPECT_TRUE(PixelsAre(p, 0, 9, 5, [&](int x, int y) { return img.At(x, y); }));
    EXPECT_TRUE(p.has_alpha);
  }
  // A 32-bit image from before alpha (fourth bytes all zero) uses its mask instead.
  Indexed img = fixtures::Pattern(9, 5, 4);
  img.palette[3].a = 0;
  // With every fourth byte zero the alpha channel carries nothing, so the clear pixels of index 3
  // can come only from the AND mask.
  const Picture p = Decode(fixtures::MakeIcon(2, {{9, 5, 0, fixtures::MakeIconDib(img, 32, false)}}));
  EXPECT_TRUE(PixelsAre(p, 0, 9, 5, [&](int x, int y) { return img.At(x, y); }));

  // An opaque icon says so.
  Indexed solid = fixtures::Pattern(3, 3, 2);
  // A 4-bit icon whose palette has no clear entry must report has_alpha false.
  EXPECT_FALSE(Decode(fixtures::MakeIcon(1, {{3, 3, 0, fixtures::MakeIconDib(solid, 4)}})).has_alpha);
}

TEST(DecodeIcon, PngInside) {
  Indexed img = fixtures::Pattern(32, 32, 5);
  img.palette[0].a = 0;
  img.palette[4].a = 77;
  const ByteVec png = fixtures::MakePng(img, fixtures::PngKind::kRgba);
  // The PNG is in the second entry, 32 x 32 with colour byte 0, which the choice rule prefers to
  // the 16 x 16 one. Its alpha levels, 0 and 77, must come through unchanged.
  const Picture p = Decode(
      fixtures::MakeIcon(1, {{16, 16, 0, fixtures::MakeIconDib(fixtures::Pattern(16, 16, 2), 24)}, {32, 32, 0, png}}));
  EXPECT_TRUE(PixelsAre(p, 0, 32, 32, [&](int x, int y) { return img.At(x, y); }));
  EXPECT_TRUE(p.has_alpha);
}

TEST(DecodeIcon, WhatGivesNoPicture) {
  Indexed img = fixtures::Pattern(4, 4, 2);
  const ByteVec good = fixtures::MakeIcon(1, {{4, 4, 0, fixtures::MakeIconDib(img, 8)}});
  fixtures::DibOptions rle;
  rle.bpp = 8;
  rle.compression = 1;
  ByteVec rle_dib = fixtures::MakeBmp(img, rle);
  // Removing the 14-byte file header leaves the bare DIB that an icon entry holds. This one is
  // RLE-compressed (compression 1), which the icon decoder refuses.
  rle_dib.erase(rle_dib.begin(), rle_dib.begin() + 14);
  // Directory entries follow the 6-byte header. In the first entry, byte 8 holds the image's size
  // and byte 12 its offset, both little-endian 32-bit.
  struct Case {
    const char* what;
    ByteVec bytes;
  } cases[] = {
      {"directory longer than the file",
       [&] {
         ByteVec v = good;
         // Bytes 4 and 5 are the image count; 0xFFFF entries of 16 bytes each run far past the end
         // of the file.
         v[4] = v[5] = 0xFF;
         return v;
       }()},
      {"image beyond the file", Patch32(good, 6 + 12, 1000)},
      {"image of 0 bytes", Patch32(good, 6 + 8, 0)},
      {"image size beyond the file", Patch32(good, 6 + 8, 0xFFFFFFF0)},
      {"compressed image", fixtures::MakeIcon(1, {{4, 4, 0, rle_dib}})},
      {"truncated image", Cut(good, good.size() - 20)},
      {"truncated directory", Cut(good, 12)},
  };
  for (const Case& c : cases) EXPECT_TRUE(Decode(c.bytes).empty()) << c.what;
  const ByteVec none = fixtures::MakeIcon(1, {});
  // An icon with no entries is refused by DecodeIcon called directly, not only by recognition.
  EXPECT_TRUE(DecodeIcon(none.data(), none.size()).empty());
  // An image whose AND mask is missing is shown opaque.
  const Picture p = Decode(Patch32(Cut(good, good.size() - 16), 6 + 8, static_cast<uint32_t>(good.size() - 22 - 16)));
  // The file above loses its last 16 bytes, exactly the 4 x 4 AND mask (4 rows padded to 4 bytes).
  // Its directory size is cut to match: the total, minus 22 bytes of header and entry, minus 16.
  // The image is whole but has no mask.
  EXPECT_TRUE(PixelsAre(p, 0, 4, 4, Opaque(img)));
}

// ---------------------------------------------------------------- PCX

TEST(DecodePcx, EightBitAndBlackAndWhite) {
  const Indexed img = fixtures::Pattern(13, 5, 200);
  // Versions 0, 2 and 5 must all decode the 8-bit layout to the same pixels.
  for (uint8_t version : {0, 2, 5}) {
    EXPECT_TRUE(PixelsAre(Decode(fixtures::MakePcx8(img, version)), 0, 13, 5, Opaque(img)))
        << "version " << int{version};
  }
  Indexed mono = fixtures::Pattern(21, 3, 2);
  const Picture p = Decode(fixtures::MakePcxMono(mono));
  // Index 0 draws black and any other index draws white; a 2-colour pattern uses indices 0 and 1.
  EXPECT_TRUE(PixelsAre(p, 0, 21, 3, [&](int x, int y) {
    return mono.index[y * 21 + x] ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
  }));
  EXPECT_FALSE(p.has_alpha);

  // A run that goes on into the next line, as some writers produce.
  Indexed two = fixtures::Pattern(2, 2, 1);
  ByteVec crossing = fixtures::MakePcx8(two);
  // The file is a 128-byte header, the run-length data, then 769 palette bytes (a marker and 256
  // three-byte entries). The data in between is replaced by one run: 0xC4 has its top two bits set
  // and a count of 4, and value 0 follows. That run fills all four pixels and crosses from the
  // first line into the second.
  crossing.erase(crossing.begin() + 128, crossing.end() - 769);
  crossing.insert(crossing.begin() + 128, {0xC4, 0x00});
  EXPECT_TRUE(PixelsAre(Decode(crossing), 0, 2, 2, Opaque(two)));
}

TEST(DecodePcx, WhatGivesNoPicture) {
  const Indexed img = fixtures::Pattern(13, 5, 200);
  const ByteVec good = fixtures::MakePcx8(img);
  const ByteVec mono = fixtures::MakePcxMono(fixtures::Pattern(21, 3, 2));
  // Copies bytes over v from offset at and returns the changed copy; the file passed in is
  // untouched.
  auto with = [](ByteVec v, size_t at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), v.begin() + at);
    return v;
  };
  // Header offsets used below: 4..7 hold the left edge and top and 8..11 the right and bottom
  // edges (16-bit little-endian), 65 the plane count, 66 the bytes per line. A left edge of 20
  // lies beyond the right edge of 12. A line length of 4 is shorter than 13 pixels.
  struct Case {
    const char* what;
    ByteVec bytes;
  } cases[] = {
      {"no palette marker", with(good, good.size() - 769, {0x0B})},
      {"truncated: palette gone", Cut(good, good.size() - 1)},
      {"truncated black and white", Cut(mono, mono.size() - 2)},
      {"header only", Cut(good, 128)},
      {"three planes", with(good, 65, {3})},
      {"xmax below xmin", with(good, 4, {20, 0})},
      {"lines shorter than the width", with(good, 66, {4, 0})},
      {"huge", with(good, 8, {0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) EXPECT_TRUE(Decode(c.bytes).empty()) << c.what;
}

// ---------------------------------------------------------------- PNG

TEST(DecodePng, ColourTypesAndInterlacing) {
  // Palette entry 1 is clear and entry 4 partly transparent. The kinds that carry alpha must keep
  // both levels, and the others must show them as 255.
  Indexed img = fixtures::Pattern(11, 9, 6);
  img.palette[1].a = 0;
  img.palette[4].a = 200;
  struct Case {
    fixtures::PngKind kind;
    bool alpha;
  } cases[] = {{fixtures::PngKind::kRgba, true},
               {fixtures::PngKind::kPalette, true},
               {fixtures::PngKind::kRgb, false},
               {fixtures::PngKind::kGray16, false}};
  for (const Case& c : cases) {
    for (bool interlaced : {false, true}) {
      const Picture p = Decode(fixtures::MakePng(img, c.kind, interlaced));
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << (interlaced ? " interlaced" : ""));
      EXPECT_TRUE(PixelsAre(p, 0, 11, 9, [&](int x, int y) {
        Rgba e = img.At(x, y);
        if (!c.alpha) e.a = 255;
        // The 16-bit grey kind carries the pattern's green as its grey level, so red and blue are
        // expected to equal green.
        if (c.kind == fixtures::PngKind::kGray16) e.r = e.b = e.g;
        return e;
      }));
      EXPECT_EQ(p.has_alpha, c.alpha);
    }
  }
}

// Rewrites IHDR's size and its CRC.
ByteVec PngWithSize(ByteVec v, uint32_t width, uint32_t height) {
  // PNG integers are big-endian. The width is at bytes 16..19 and the height at 20..23, after the
  // 8-byte signature, the 4-byte length and the IHDR type.
  for (int i = 0; i < 4; ++i) {
    v[16 + i] = (width >> (24 - 8 * i)) & 0xFF;
    v[20 + i] = (height >> (24 - 8 * i)) & 0xFF;
  }
  // The CRC covers the type and the 13 data bytes (bytes 12..28) and is stored at 29..32. Without
  // it the altered header would be refused for its checksum, not its size.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, v.data() + 12, 17));
  for (int i = 0; i < 4; ++i) v[29 + i] = (crc >> (24 - 8 * i)) & 0xFF;
  return v;
}

TEST(DecodePng, ChunksThePictureDoesNotNeed) {
  // A 9 MB text chunk before the image data is skipped unread, not refused.
  const Indexed img = fixtures::Pattern(5, 4, 3);
  ByteVec png = fixtures::MakePng(img, fixtures::PngKind::kRgb);
  const uint32_t length = 9 * 1024 * 1024;
  // A chunk is a big-endian length, the type, the data, then a CRC of type and data. At 9 MB this
  // chunk exceeds the 8 MB cap, so decoding succeeds only if the chunk is skipped rather than
  // read.
  ByteVec chunk = {static_cast<uint8_t>(length >> 24),
                   static_cast<uint8_t>(length >> 16),
                   static_cast<uint8_t>(length >> 8),
                   static_cast<uint8_t>(length),
                   't',
                   'E',
                   'X',
                   't'};
  chunk.insert(chunk.end(), length, 'a');
  const uint32_t crc = static_cast<uint32_t>(crc32(0, chunk.data() + 4, length + 4));
  chunk.insert(chunk.end(), {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                             static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)});
  // Offset 33 is the end of IHDR: 8 signature bytes plus a 25-byte chunk (length 4, type 4, data
  // 13, CRC 4).
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());  // after IHDR
  EXPECT_TRUE(PixelsAre(Decode(png), 0, 5, 4, Opaque(img)));
}

TEST(DecodePng, FuzzFindings) {
  const ByteVec cases[] = {
      // A text chunk claiming 1.9 GB after IHDR, in a 41-byte file: libpng allocated the
      // claimed length before reading.
      {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
       0x44, 0x52, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x10, 0x00, 0x00, 0x00,
       0x01, 0x8b, 0x66, 0x45, 0xd1, 0x73, 0x52, 0x47, 0x42, 0x74, 0x45, 0x58, 0x74},
  };
  // Chunks are capped at 8 MB; the pictures these files claim need a few bytes.
  const size_t limit = size_t{16} << 20;
  // limit is 16 MiB, twice the chunk cap. Each file must give no picture, and the largest malloc
  // request made while decoding or placing must stay within limit.
  for (const ByteVec& c : cases) {
    const size_t decoding = LargestAllocationIn([&] { EXPECT_TRUE(Decode(c).empty()); });
    // Placing in a 250 x 250 box in mode 2 takes PlacePng's path, which must keep the same bound.
    const size_t placing = LargestAllocationIn([&] { EXPECT_TRUE(Place(c, 250, 250, 2).empty()); });
    EXPECT_GT(decoding, 0u) << "the watch sees no allocation, not even libpng's own state";
    EXPECT_LE(decoding, limit);
    EXPECT_LE(placing, limit);
  }
}

// ---------------------------------------------------------------- JPEG

TEST(DecodeJpeg, ColourSpacesAndProgressive) {
  // 16-pixel blocks of one colour: compare the blocks' centres, away from the blurred edges.
  const Indexed img = fixtures::Pattern(64, 48, 5, 16);
  for (auto kind : {fixtures::JpegKind::kRgb, fixtures::JpegKind::kGray, fixtures::JpegKind::kProgressive,
                    fixtures::JpegKind::kAdobeCmyk}) {
    const Picture p = Decode(fixtures::MakeJpeg(img, kind));
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind));
    // Sampling at 8, 24 and 40 (and 56 across) puts each sample 8 pixels from every block edge.
    // Each channel may be off by 12, and alpha must be 255.
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 48);
    EXPECT_FALSE(p.has_alpha);
    for (int y = 8; y < 48; y += 16) {
      for (int x = 8; x < 64; x += 16) {
        Rgba e = img.At(x, y);
        if (kind == fixtures::JpegKind::kGray) e.r = e.b = e.g;
        const Rgba got = PixelAt(p, 0, x, y);
        EXPECT_NEAR(got.r, e.r, 12) << x << "," << y;
        EXPECT_NEAR(got.g, e.g, 12) << x << "," << y;
        EXPECT_NEAR(got.b, e.b, 12) << x << "," << y;
        EXPECT_EQ(got.a, 255);
      }
    }
  }
}

// Rewrites the size in the frame header (SOF0/SOF2).
ByteVec JpegWithSize(ByteVec v, uint16_t width, uint16_t height) {
  // Finds the first C0 or C2 frame marker. After FF Cx come a 2-byte length and a 1-byte
  // precision, so the big-endian height is at i + 5 and the width at i + 7. The i + 9 bound keeps
  // i + 8 in range.
  for (size_t i = 2; i + 9 < v.size(); ++i) {
    if (v[i] == 0xFF && (v[i + 1] == 0xC0 || v[i + 1] == 0xC2)) {
      v[i + 5] = height >> 8, v[i + 6] = height & 0xFF;
      v[i + 7] = width >> 8, v[i + 8] = width & 0xFF;
      break;
    }
  }
  return v;
}

// ---------------------------------------------------------------- GIF

const std::vector<Rgba> kGifColours = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

Indexed Solid(int w, int h, uint8_t index) {
  // Every pixel gets the same index and the palette is empty, so the GIF's global table gives the
  // colour.
  return Indexed{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, index), {}};
}

TEST(DecodeGif, FramesAndDelays) {
  // Delays are in hundredths of a second. 0 and 1 play as 100 ms and other values are multiplied
  // by ten, so 65535 cs plays as 655350 ms.
  struct Case {
    int delay_cs, played_ms;
  } cases[] = {{0, 100}, {1, 100}, {2, 20}, {5, 50}, {50, 500}, {65535, 655350}};
  std::vector<fixtures::GifFrame> frames;
  for (size_t i = 0; i < std::size(cases); ++i) {
    fixtures::GifFrame f;
    // Frame i is a solid 3 x 2 in colour i % 4, so it must show kGifColours[i % 4].
    f.image = Solid(3, 2, static_cast<uint8_t>(i % 4));
    f.delay_cs = cases[i].delay_cs;
    frames.push_back(f);
  }
  frames.push_back(frames[0]);
  // A frame with no control extension plays at 100 ms, checked below on the last frame.
  frames.back().control = false;  // no control extension: no delay given
  const Picture p = Decode(fixtures::MakeGif(3, 2, kGifColours, frames));
  ASSERT_EQ(p.frames.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(p.frames[i].delay_ms, cases[i].played_ms) << cases[i].delay_cs;
    EXPECT_TRUE(PixelsAre(p, i, 3, 2, [&](int, int) { return kGifColours[i % 4]; }));
  }
  EXPECT_EQ(p.frames.back().delay_ms, 100);
  // No frame uses a transparent index, so the animation reports no alpha.
  EXPECT_FALSE(p.has_alpha);

  const Picture one = Decode(fixtures::MakeGif(3, 2, kGifColours, {frames[0]}));
  EXPECT_EQ(one.frames.size(), 1u);
}

TEST(DecodeGif, DisposalMethods) {
  // Red background frame; a blue pixel at (1,0) with the disposal under test; then a green
  // pixel at (2,1). The third frame shows what the disposal left at (1,0).
  const Rgba red = kGifColours[0], blue = kGifColours[2], green = kGifColours[1], clear = {0, 0, 0, 0};
  // Disposals 0, 1 and 5 leave the blue pixel. 2 clears its area to transparent, and 3 restores
  // what was there before, red. Only disposal 2 leaves a clear pixel, hence has_alpha.
  struct Case {
    int disposal;
    Rgba left_at_1_0;
  } cases[] = {{0, blue}, {1, blue}, {2, clear}, {3, red}, {5, blue}};
  for (const Case& c : cases) {
    fixtures::GifFrame f0, f1, f2;
    f0.image = Solid(4, 2, 0);
    // Disposal 1 keeps the red first frame as the canvas that later frames draw over.
    f0.disposal = 1;
    f1.left = 1;
    f1.image = Solid(1, 1, 2);
    f1.disposal = c.disposal;
    f2.left = 2;
    f2.top = 1;
    f2.image = Solid(1, 1, 1);
    const Picture p = Decode(fixtures::MakeGif(4, 2, kGifColours, {f0, f1, f2}));
    SCOPED_TRACE(testing::Message() << "disposal " << c.disposal);
    ASSERT_EQ(p.frames.size(), 3u);
    EXPECT_TRUE(PixelsAre(p, 1, 4, 2, [&](int x, int y) { return x == 1 && y == 0 ? blue : red; }));
    EXPECT_TRUE(PixelsAre(p, 2, 4, 2, [&](int x, int y) {
      return x == 1 && y == 0 ? c.left_at_1_0 : x == 2 && y == 1 ? green : red;
    }));
    EXPECT_EQ(p.has_alpha, c.disposal == 2);
  }
}

TEST(DecodeGif, TransparencyAndUncoveredCanvas) {
  // A first frame smaller than the screen leaves the rest transparent; a transparent index
  // keeps what lies below.
  fixtures::GifFrame f0, f1;
  f0.image = Solid(2, 2, 0);
  f1.image = Indexed{3, 1, {3, 2, 3}, {}};
  // Index 3 is transparent, so of this one-row frame only the middle pixel (index 2, blue) is
  // drawn; everything else stays as frame 0 left it.
  f1.transparent = 3;
  const Picture p = Decode(fixtures::MakeGif(3, 2, kGifColours, {f0, f1}));
  ASSERT_EQ(p.frames.size(), 2u);
  EXPECT_TRUE(p.has_alpha);
  const Rgba clear = {0, 0, 0, 0};
  // Frame 0 covers columns 0 and 1 only; column 2 of the 3-wide screen stays clear.
  EXPECT_TRUE(PixelsAre(p, 0, 3, 2, [&](int x, int) { return x < 2 ? kGifColours[0] : clear; }));
  EXPECT_TRUE(PixelsAre(p, 1, 3, 2, [&](int x, int y) {
    return x == 1 && y == 0 ? kGifColours[2] : x < 2 ? kGifColours[0] : clear;
  }));
}

TEST(DecodeGif, InterlacedClippedLocalColoursAndBadIndices) {
  // With 11 rows, each of the four interlace passes has at least one row, so every pass's
  // placement is tested.
  Indexed img = fixtures::Pattern(5, 11, 8);  // its palette becomes the local table
  fixtures::GifFrame f;
  f.image = img;
  f.interlaced = true;
  // An empty global table leaves the frame's own palette as the only colours.
  EXPECT_TRUE(PixelsAre(Decode(fixtures::MakeGif(5, 11, {}, {f})), 0, 5, 11, Opaque(img)));

  // Reaching past the screen is cut off; indices beyond the colour table draw black. The
  // encoder will not write such indices, so an 8-entry global table is cut to 4 afterwards.
  fixtures::GifFrame wide;
  wide.left = 2;
  wide.image = Indexed{4, 1, {7, 1, 0, 2}, {}};
  std::vector<Rgba> eight = kGifColours;
  eight.resize(8);
  ByteVec bytes = fixtures::MakeGif(4, 1, eight, {wide});
  // The low three bits of byte 10 give the global table's size as 2^(n+1): 2 means 8 entries, and
  // setting 1 makes it 4.
  ASSERT_EQ(bytes[10] & 7, 2);
  bytes[10] = static_cast<uint8_t>((bytes[10] & ~7) | 1);
  // The first 13 bytes are the signature and screen descriptor. Entries 4 to 7 (three bytes each,
  // 12..23 of the table) are removed, so the file matches its new 4-entry table.
  bytes.erase(bytes.begin() + 13 + 12, bytes.begin() + 13 + 24);
  const Picture p = Decode(bytes);
  EXPECT_TRUE(PixelsAre(p, 0, 4, 1, [&](int x, int) {
    // The frame starts at column 2 of a 4-wide screen, so columns 0 and 1 stay clear and two of
    // its four pixels fall off the screen. Column 2 gets index 7, beyond the 4 entries, and draws
    // black; column 3 gets index 1, green.
    return x < 2 ? Rgba{0, 0, 0, 0} : x == 2 ? Rgba{0, 0, 0, 255} : kGifColours[1];
  }));

  // A screen of size 0 takes the first image's extent.
  fixtures::GifFrame at;
  at.left = 1;
  at.image = Solid(2, 3, 1);
  const Picture q = Decode(fixtures::MakeGif(0, 0, kGifColours, {at}));
  // A 0 x 0 screen with a 2 x 3 image at left 1 becomes 1 + 2 = 3 wide and 3 high.
  EXPECT_EQ(q.width, 3);
  EXPECT_EQ(q.height, 3);
}

TEST(DecodeGif, CutOffFramesAreLeftOut) {
  std::vector<fixtures::GifFrame> frames(3);
  for (int i = 0; i < 3; ++i) frames[i].image = fixtures::Pattern(40, 40, 4, 3 + i);
  // With the palettes cleared, every frame draws from the global table.
  for (auto& f : frames) f.image.palette.clear();
  const ByteVec whole = fixtures::MakeGif(40, 40, kGifColours, frames);
  const ByteVec two = fixtures::MakeGif(40, 40, kGifColours, {frames[0], frames[1]});
  // A file missing only its trailer keeps all frames. A cut inside a later frame drops that frame
  // and keeps the earlier ones. A cut inside the only frame gives no picture.
  EXPECT_EQ(Decode(whole).frames.size(), 3u);
  EXPECT_EQ(Decode(Cut(whole, whole.size() - 1)).frames.size(), 3u);  // no trailer
  EXPECT_EQ(Decode(Cut(whole, two.size() + 30)).frames.size(), 2u);   // inside the third
  const ByteVec one = fixtures::MakeGif(40, 40, kGifColours, {frames[0]});
  EXPECT_TRUE(Decode(Cut(one, one.size() - 10)).empty());  // inside the only frame
}

TEST(DecodeGif, FramesBeyondTheBudgetAreLeftOut) {
  // 4096x4096 canvas: 4 frames fill the 64 Mi pixel budget; the 5th and 6th are dropped.
  fixtures::GifFrame f;
  // Each frame is 1 x 1, but every kept frame costs a whole 4096 x 4096 canvas, 16 Mi pixels.
  f.image = Solid(1, 1, 1);
  const Picture p = Decode(fixtures::MakeGif(4096, 4096, kGifColours, std::vector<fixtures::GifFrame>(6, f)));
  EXPECT_EQ(p.frames.size(), 4u);
}

// Two rounds of an animation, frame by frame, against the frames DecodeGif keeps.
TEST(GifAnimation, PlaysTheFramesDecodeGifKeepsOverAndOver) {
  std::vector<fixtures::GifFrame> frames(3);
  for (int i = 0; i < 3; ++i) frames[i].image = fixtures::Pattern(40, 40, 4, 3 + i);
  for (auto& f : frames) f.image.palette.clear();
  frames[0].delay_cs = 7;
  // The second frame is smaller and offset, has transparent index 1 and restores on disposal, so
  // playback must rebuild the canvas exactly as DecodeGif does.
  frames[1].left = 5, frames[1].image = fixtures::Pattern(20, 30, 4, 2), frames[1].disposal = 3;
  frames[1].transparent = 1;
  frames[2].disposal = 2, frames[2].interlaced = true, frames[2].delay_cs = 1;
  const ByteVec whole = fixtures::MakeGif(40, 40, kGifColours, frames);
  const ByteVec two = fixtures::MakeGif(40, 40, kGifColours, {frames[0], frames[1]});
  const struct {
    const char* what;
    ByteVec gif;
  } cases[] = {
      {"whole", whole},
      {"no trailer", Cut(whole, whole.size() - 1)},
      {"cut inside the third frame", Cut(whole, two.size() + 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Picture all = Decode(c.gif);
    std::unique_ptr<GifAnimation> gif = GifAnimation::Open(c.gif.data(), c.gif.size());
    ASSERT_TRUE(gif);
    EXPECT_FALSE(gif->still());
    ASSERT_EQ(gif->width(), all.width);
    const size_t n = all.frames.size();
    // Two rounds: the index wraps to 0 after the last frame kept, and each call to Next after the
    // first frame must succeed. Delay and pixels must match DecodeGif's frame at the same index.
    for (size_t i = 0; i < 2 * n; ++i) {
      if (i > 0) { ASSERT_TRUE(gif->Next()); }
      EXPECT_EQ(gif->index(), static_cast<int>(i % n));
      EXPECT_EQ(gif->delay_ms(), all.frames[i % n].delay_ms) << i;
      EXPECT_TRUE(gif->frame() == all.frames[i % n].pixels) << "frame " << i;
    }
  }
}

TEST(GifAnimation, StillAndNothing) {
  fixtures::GifFrame f;
  f.image = fixtures::Pattern(9, 9, 4, 2);
  f.image.palette.clear();
  const ByteVec one = fixtures::MakeGif(9, 9, kGifColours, {f});
  std::unique_ptr<GifAnimation> gif = GifAnimation::Open(one.data(), one.size());
  ASSERT_TRUE(gif);
  EXPECT_TRUE(gif->still());
  // A single-frame GIF is still, and Next has nothing to advance to.
  EXPECT_FALSE(gif->Next());
  EXPECT_TRUE(gif->frame() == Decode(one).frames[0].pixels);
  // A second frame that cannot be decoded: still, once that shows.
  const ByteVec two = fixtures::MakeGif(9, 9, kGifColours, {f, f});
  const ByteVec cut = Cut(two, two.size() - 8);
  gif = GifAnimation::Open(cut.data(), cut.size());
  ASSERT_TRUE(gif);
  // The second frame is cut short, so Next fails. Afterwards the animation reports still and keeps
  // showing the first frame.
  EXPECT_FALSE(gif->Next());
  EXPECT_TRUE(gif->still());
  EXPECT_TRUE(gif->frame() == Decode(one).frames[0].pixels);
  // Open refuses a GIF whose only frame is cut, and it refuses a null pointer.
  EXPECT_FALSE(GifAnimation::Open(one.data(), one.size() - 10));
  EXPECT_FALSE(GifAnimation::Open(nullptr, 0));
  // The box shows the first frame of any GIF.
  EXPECT_EQ(Place(two, 250, 250, 2).pixels, PlaceWhole(two, 250, 250, 2).pixels);
}

// ---------------------------------------------------------------- every format

TEST(DecodePicture, TruncatedFilesGiveNoPicture) {
  const Indexed img = fixtures::Pattern(48, 40, 16, 4);
  fixtures::DibOptions bmp;
  bmp.bpp = 8;
  struct Case {
    const char* what;
    ByteVec bytes;
  } cases[] = {
      {"BMP", fixtures::MakeBmp(img, bmp)},
      {"ICO", fixtures::MakeIcon(1, {{48, 40, 0, fixtures::MakeIconDib(img, 8)}})},
      {"CUR", fixtures::MakeIcon(2, {{48, 40, 0, fixtures::MakeIconDib(img, 24)}})},
      {"PCX", fixtures::MakePcx8(img)},
      {"PCX black and white", fixtures::MakePcxMono(img)},
      {"PNG", fixtures::MakePng(img, fixtures::PngKind::kRgb)},
      {"PNG interlaced", fixtures::MakePng(img, fixtures::PngKind::kPalette, true)},
      {"JPEG", fixtures::MakeJpeg(img, fixtures::JpegKind::kRgb)},
      {"JPEG progressive", fixtures::MakeJpeg(img, fixtures::JpegKind::kProgressive)},
      {"GIF", fixtures::MakeGif(48, 40, img.palette, {fixtures::GifFrame{0, 0, Indexed{48, 40, img.index, {}}}})},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(Decode(c.bytes).empty()) << c.what;
    // Each file is cut to 8 bytes, 40 bytes, a third and two thirds of its size, and every cut
    // must give no picture. The GIF here has one frame, so no earlier frame can survive.
    for (size_t keep : {size_t{8}, size_t{40}, c.bytes.size() / 3, c.bytes.size() * 2 / 3})
      EXPECT_TRUE(Decode(Cut(c.bytes, keep)).empty()) << c.what << " cut to " << keep;
  }
}

TEST(DecodePicture, OversizeDimensionsGiveNoPicture) {
  const Indexed img = fixtures::Pattern(8, 8, 4);
  const ByteVec png = fixtures::MakePng(img, fixtures::PngKind::kRgb);
  const ByteVec jpeg = fixtures::MakeJpeg(img, fixtures::JpegKind::kRgb);
  ByteVec gif = fixtures::MakeGif(8, 8, kGifColours, {fixtures::GifFrame{0, 0, Solid(8, 8, 1)}});
  ByteVec gif_huge = gif;
  // Bytes 6..9 are the screen width and height, 16-bit little-endian.
  gif_huge[6] = gif_huge[7] = gif_huge[8] = gif_huge[9] = 0xFF;  // 65535 x 65535 screen
  ByteVec icon = fixtures::MakeIcon(1, {{8, 8, 0, fixtures::MakeIconDib(img, 24)}});
  // The first image's DIB follows the 6-byte header and one 16-byte entry. Within it, offset 4 is
  // the width and 8 the height, which icons store doubled for image and mask: 18000 means 9000.
  const size_t dib = 6 + 16;
  ByteVec pcx = fixtures::MakePcx8(img);
  // Bytes 8..11 are the right and bottom edges. 0xFFFF each, with left and top at 0, spans 65536 x
  // 65536.
  pcx[8] = pcx[9] = pcx[10] = pcx[11] = 0xFF;  // 65536 x 65536
  // Each header claims a size past the side limit or the pixel budget; every file must be refused
  // even though its data is small.
  struct Case {
    const char* what;
    ByteVec bytes;
  } cases[] = {
      {"PNG 9000 x 9000", PngWithSize(png, 9000, 9000)},
      {"PNG 40000 x 1", PngWithSize(png, 40000, 1)},
      {"PNG 2^31 x 1", PngWithSize(png, 0x80000000u, 1)},
      {"JPEG 9000 x 9000", JpegWithSize(jpeg, 9000, 9000)},
      {"JPEG 65000 x 8", JpegWithSize(jpeg, 65000, 8)},
      {"GIF screen 65535 x 65535", gif_huge},
      {"ICO image 40000 wide", Patch32(icon, dib + 4, 40000)},
      {"ICO image 9000 x 9000", Patch32(Patch32(icon, dib + 4, 9000), dib + 8, 18000)},
      {"PCX 65536 x 65536", pcx},
  };
  for (const Case& c : cases) EXPECT_TRUE(Decode(c.bytes).empty()) << c.what;
  // The same files at their own size are fine, so the size is what was refused.
  EXPECT_FALSE(Decode(PngWithSize(png, 8, 8)).empty());
  EXPECT_FALSE(Decode(JpegWithSize(jpeg, 8, 8)).empty());
}

TEST(DecodePicture, TextAndJunkBehindASignature) {
  const std::string text = "Hello, this is plain text.\nIt only looks like data.\n";
  EXPECT_TRUE(Decode(Text(text)).empty());
  // Each signature is followed by 2000 bytes of junk, and none of them may yield a picture.
  const char* signatures[] = {"BM", "\xFF\xD8", "\x89PNG", "GIF89a", "\x0A\x05\x01\x08"};
  for (const char* s : signatures) {
    ByteVec v = Text(s);
    uint32_t x = 12345;
    // A fixed seed makes the junk the same on every run. Bits 16..23 of each step become the next
    // byte.
    for (int i = 0; i < 2000; ++i) v.push_back(static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16));
    EXPECT_TRUE(Decode(v).empty()) << testing::PrintToString(std::string(s));
  }
  // An icon header (reserved 0, type 1, one image) followed by text where the directory entry
  // should be.
  ByteVec icon = {0, 0, 1, 0, 1, 0};
  icon.insert(icon.end(), text.begin(), text.end());
  EXPECT_TRUE(Decode(icon).empty());
}

// ---------------------------------------------------------------- placing in a box

// Mean difference per channel, and the largest, between two placed pictures of one size.
testing::AssertionResult LooksTheSame(const PlacedPicture& fast, const PlacedPicture& whole, double mean_limit) {
  // Both must be non-empty and agree on size and placed rectangle before their bytes are compared.
  if (fast.empty() || whole.empty()) return testing::AssertionFailure() << "no picture";
  if (fast.width != whole.width || fast.height != whole.height || !(fast.placed == whole.placed))
    return testing::AssertionFailure() << fast.width << "x" << fast.height << " instead of " << whole.width << "x"
                                       << whole.height;
  double sum = 0;
  int largest = 0;
  for (size_t i = 0; i < fast.pixels.size(); ++i) {
    const int d = std::abs(fast.pixels[i] - whole.pixels[i]);
    sum += d;
    largest = std::max(largest, d);
  }
  // Every byte's difference is summed and divided by three values per pixel. A mean_limit of 0
  // therefore demands identical bytes.
  const double mean = sum / (fast.pixels.size() / 4 * 3);
  if (mean > mean_limit) return testing::AssertionFailure() << "mean difference " << mean << ", largest " << largest;
  return testing::AssertionSuccess() << "mean difference " << mean << ", largest " << largest;
}

TEST(FitInBox, WhatTheBoxNeeds) {
  // Mode 2 fits the whole picture and keeps its shape: 3000 * 250 / 4000 = 187.5, which rounds to
  // 188. Mode 1 fills the box without enlarging, so 100 x 400 becomes 100 x 250. Mode 0 keeps the
  // natural size cut by the box and sets crop. A zero box side gives zero.
  struct Case {
    int pic_w, pic_h, box_w, box_h, mode;
    int want_w, want_h;
    bool crop;
  } cases[] = {
      {4000, 3000, 250, 250, 2, 250, 188, false},
      {4000, 3000, 250, 250, 1, 250, 250, false},
      {4000, 3000, 250, 250, 0, 250, 250, true},
      {100, 400, 250, 250, 1, 100, 250, false},  // no enlarging
      {100, 50, 250, 250, 0, 100, 50, true},
      {100, 50, 250, 250, 2, 100, 50, false},
      {100, 50, 0, 0, 2, 0, 0, false},
      {100, 50, 0, 10, 0, 0, 10, true},
  };
  for (const Case& c : cases) {
    const BoxFit f = FitInBox(c.pic_w, c.pic_h, BoxView{c.box_w, c.box_h, c.mode, 0});
    EXPECT_EQ(f.width, c.want_w) << c.pic_w << "x" << c.pic_h << " mode " << c.mode;
    EXPECT_EQ(f.height, c.want_h) << c.pic_w << "x" << c.pic_h << " mode " << c.mode;
    EXPECT_EQ(f.crop, c.crop) << c.pic_w << "x" << c.pic_h << " mode " << c.mode;
  }
}

TEST(PlaceFrame, ShrinkingAveragesTheAreaEachPixelCovers) {
  // 6 x 2 grey levels into 4 x 1: each output pixel covers one and a half input columns.
  const uint8_t levels[2][6] = {{0, 60, 120, 180, 240, 30}, {0, 60, 120, 180, 240, 30}};
  std::vector<uint8_t> bgra;
  for (auto& row : levels)
    for (uint8_t v : row) bgra.insert(bgra.end(), {v, v, v, 255});
  // Mode 1 with a 4 x 1 box stretches 6 x 2 to exactly 4 x 1. Every alpha is 255, so blending
  // changes nothing.
  const PlacedPicture p = PlaceFrame(bgra.data(), 6, 2, false, BoxView{4, 1, 1, 0});
  ASSERT_EQ(p.width, 4);
  ASSERT_EQ(p.height, 1);
  // (0 + 60 / 2) / 1.5, (60 / 2 + 120) / 1.5, (180 + 240 / 2) / 1.5, (240 / 2 + 30) / 1.5
  const int want[4] = {20, 100, 200, 100};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(p.pixels[x * 4], want[x]) << x;
    // Grey input must stay grey (green equal to blue) and opaque.
    EXPECT_EQ(p.pixels[x * 4 + 1], p.pixels[x * 4]);
    EXPECT_EQ(p.pixels[x * 4 + 3], 255);
  }
  // Not shrunk: the pixels as they are, blended first.
  std::vector<uint8_t> clear = {10, 20, 30, 0, 10, 20, 30, 255};
  // The 2 x 1 picture fits a 250 box in mode 2, so it is not shrunk. Its clear pixel takes the
  // background's bytes CC, BB, AA in B, G, R order. The rectangle is centred, rounding down: (250
  // - 2) / 2 = 124 and (250 - 1) / 2 = 124.
  const PlacedPicture same = PlaceFrame(clear.data(), 2, 1, true, BoxView{250, 250, 2, 0x00CCBBAA});
  EXPECT_EQ(same.pixels, (std::vector<uint8_t>{0xCC, 0xBB, 0xAA, 255, 10, 20, 30, 255}));
  EXPECT_TRUE(same.blended);
  EXPECT_EQ(same.placed, (PictureRect{124, 124, 2, 1}));
}

// Each output pixel straight from its definition: every input pixel blended, weighted by
// the area it shares with the output pixel, rounded to nearest.
std::vector<uint8_t> AreaAverage(const std::vector<uint8_t>& bgra, int w, int h, int out_w, int out_h,
                                 uint32_t background) {
  // Bits 16..23 go with pixel byte 0, bits 8..15 with byte 1 and bits 0..7 with byte 2, the same
  // order as the B, G, R bytes.
  const int back[3] = {static_cast<int>(background >> 16 & 0xFF), static_cast<int>(background >> 8 & 0xFF),
                       static_cast<int>(background & 0xFF)};
  // Length shared by the half-open spans [a0, a1) and [b0, b1); 0 when they do not meet.
  auto overlap = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
    return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
  };
  // Alpha bytes start at 255 and are never written, so the reference comes out opaque.
  std::vector<uint8_t> out(static_cast<size_t>(out_w) * out_h * 4, 255);
  // Both grids are scaled to whole numbers: input column x spans [x * out_w, (x + 1) * out_w) and
  // output column i spans [i * w, (i + 1) * w). Each output pixel then covers w * h units, so its
  // weights sum to total. For w = 6 and out_w = 4, output column 0 is [0, 6); it shares 4 with
  // input column 0 and 2 with column 1.
  const int64_t total = int64_t{w} * h;
  for (int j = 0; j < out_h; ++j)
    for (int i = 0; i < out_w; ++i)
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int y = 0; y < h; ++y) {
          // Rows that miss the output pixel have wy = 0 and skip their inner loop.
          const int64_t wy = overlap(int64_t{y} * out_h, int64_t{y + 1} * out_h, int64_t{j} * h, int64_t{j + 1} * h);
          for (int x = 0; wy && x < w; ++x) {
            const int64_t wx = overlap(int64_t{x} * out_w, int64_t{x + 1} * out_w, int64_t{i} * w, int64_t{i + 1} * w);
            const uint8_t* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
            // Each input pixel is blended over the background and rounded to a whole value before
            // it is weighted.
            sum += wx * wy * ((p[c] * p[3] + back[c] * (255 - p[3]) + 127) / 255);
          }
        }
        // Adding total / 2 before dividing rounds to nearest, with halves going up.
        out[(static_cast<size_t>(j) * out_w + i) * 4 + c] = static_cast<uint8_t>((sum + total / 2) / total);
      }
  return out;
}

TEST(PlaceFrame, FastAndPlainPathsGiveTheAreaAverage) {
  // Widths not a multiple of four, spans with a partial last pixel, one input column per
  // output column, shrinks by less than three (at most two pixels across an output pixel),
  // runs long enough to need wider sums, the largest picture whose sums still fit 32 bits,
  // and opaque rows (placed without blending) among the others.
  const struct {
    // The 16383 x 1024 case shrinks into 1 x 1 and sums 16,776,192 pixels; at 255 each that is
    // 4,277,928,960, still below 2^32.
    int w, h, out_w, out_h;
    int opaque_every;  // every n-th row wholly opaque; 1: the whole picture
  } cases[] = {{7, 5, 3, 2, 0},     {13, 3, 4, 3, 0},       {9, 9, 9, 4, 0},
               {1030, 3, 1, 1, 0},  {1001, 7, 250, 2, 0},   {255, 17, 254, 5, 0},
               {500, 6, 250, 3, 2}, {16383, 1024, 1, 1, 3}, {21, 11, 10, 5, 1}};
  uint32_t seed = 7;
  for (const auto& c : cases) {
    std::vector<uint8_t> bgra(static_cast<size_t>(c.w) * c.h * 4);
    for (size_t i = 0; i < bgra.size(); ++i) {
      // A fixed linear congruential sequence gives every run the same pixels; each byte is the top
      // byte of a step.
      seed = seed * 1664525u + 1013904223u;
      bgra[i] = static_cast<uint8_t>(seed >> 24);
      // Alpha mostly opaque or clear, as in real pictures, with every level somewhere.
      if (i % 4 == 3 && (seed >> 8) % 3) bgra[i] = (seed >> 8) % 2 ? 255 : 0;
      const size_t row = i / 4 / static_cast<size_t>(c.w);
      // Rows whose index is a multiple of opaque_every become fully opaque. With 1 every row is
      // opaque and nothing needs blending.
      if (i % 4 == 3 && c.opaque_every && row % c.opaque_every == 0) bgra[i] = 255;
    }
    // Mode 1 places into exactly out_w x out_h, so the result lines up pixel for pixel with
    // AreaAverage.
    const BoxView box{c.out_w, c.out_h, 1, 0x00405060};
    const std::vector<uint8_t> want = AreaAverage(bgra, c.w, c.h, c.out_w, c.out_h, box.background);
    for (bool sse2 : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " into " << c.out_w << "x" << c.out_h
                                      << (sse2 ? ", SSE2" : ", plain"));
      // UseSse2 returns the previous setting, which is restored straight after, so later cases
      // start from the same state.
      const bool was = detail::UseSse2(sse2);
      const PlacedPicture p = PlaceFrame(bgra.data(), c.w, c.h, true, box);
      detail::UseSse2(was);
      ASSERT_EQ(p.width, c.out_w);
      ASSERT_EQ(p.height, c.out_h);
      EXPECT_EQ(p.pixels, want);
      // blended is false only when every row is opaque.
      EXPECT_EQ(p.blended, c.opaque_every != 1);
    }
  }
}

TEST(PlaceFrame, RoundsJustBelowHalfDownForTheLargestNarrowSums) {
  // A mean of 254.4999999: 254, where a quotient taken from the reciprocal without its
  // correction comes out one too high (only for sums this large).
  const int w = 16777, h = 1000;
  // 16,777,000 pixels, of which high = 8,388,499 are 255 and the rest 254. The mean is 254 +
  // 8,388,499 / 16,777,000, just below 254.5. The channel sum is at most 16,777,000 * 255 =
  // 4,278,135,000, just under 2^32.
  const size_t pixels = static_cast<size_t>(w) * h, high = pixels / 2 - 1;
  std::vector<uint8_t> bgra(pixels * 4, 254);
  std::fill(bgra.begin(), bgra.begin() + static_cast<std::ptrdiff_t>(high * 4), 255);
  // The fill above also wrote the alpha bytes; setting every alpha to 255 keeps blending out of
  // the result.
  for (size_t i = 3; i < bgra.size(); i += 4) bgra[i] = 255;
  const PlacedPicture p = PlaceFrame(bgra.data(), w, h, false, BoxView{1, 1, 1, 0});
  EXPECT_EQ(p.pixels, (std::vector<uint8_t>{254, 254, 254, 255}));
}

TEST(PlaceFrame, PicturesTooLargeForNarrowSumsShrinkTheSame) {
  // Identical rows: a picture of many shrinks exactly as one of two, whose sums are narrow.
  const int w = 4100, tall = 4100;
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  // Values repeat along the row every 251 bytes. Alpha bytes get 5 added, so alpha runs from 5 to
  // 255 and blending applies.
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 % 251 + (i % 4 == 3 ? 5 : 0));
  std::vector<uint8_t> many, two;
  // Every row is the same, so each output pixel averages the same values over 4100 rows as over 2,
  // and the bytes must match exactly.
  for (int y = 0; y < tall; ++y) many.insert(many.end(), row.begin(), row.end());
  for (int y = 0; y < 2; ++y) two.insert(two.end(), row.begin(), row.end());
  // Box 250 x 1 in mode 1: both pictures shrink to one row of 250 pixels.
  const BoxView box{250, 1, 1, 0x00112233};
  const PlacedPicture big = PlaceFrame(many.data(), w, tall, true, box);
  const PlacedPicture small = PlaceFrame(two.data(), w, 2, true, box);
  ASSERT_EQ(big.width, 250);
  EXPECT_EQ(big.pixels, small.pixels);
}

TEST(PlaceJpeg, ShowsWhatTheWholeDecodeShows) {
  using fixtures::JpegKind;
  const fixtures::TrueColour photo = fixtures::Photo(1203, 611, false);
  const fixtures::TrueColour tall = fixtures::Photo(97, 900, false);
  const struct {
    const char* what;
    ByteVec jpeg;
  } files[] = {
      {"colour", fixtures::MakeJpeg(photo, JpegKind::kRgb)},
      {"grey", fixtures::MakeJpeg(photo, JpegKind::kGray)},
      {"progressive", fixtures::MakeJpeg(photo, JpegKind::kProgressive)},
      {"CMYK", fixtures::MakeJpeg(photo, JpegKind::kAdobeCmyk)},
      {"tall and narrow", fixtures::MakeJpeg(tall, JpegKind::kRgb)},
  };
  const struct {
    int w, h, mode;
  } boxes[] = {{250, 250, 2}, {250, 250, 1}, {250, 250, 0}, {256, 256, 0}, {77, 31, 1}, {500, 700, 2}};
  for (const auto& f : files) {
    for (const auto& b : boxes) {
      SCOPED_TRACE(testing::Message() << f.what << " in " << b.w << "x" << b.h << ", mode " << b.mode);
      const PlacedPicture fast = Place(f.jpeg, b.w, b.h, b.mode), whole = PlaceWhole(f.jpeg, b.w, b.h, b.mode);
      // Mode 0 cuts without scaling, so its bytes must equal the whole decode's. The scaling modes
      // may differ by a mean of 2 per channel.
      if (b.mode == 0) {
        EXPECT_TRUE(LooksTheSame(fast, whole, 0));
        EXPECT_EQ(fast.pixels, whole.pixels) << "a cut is the whole picture's own pixels";
      } else {
        EXPECT_TRUE(LooksTheSame(fast, whole, 2));
      }
      // natural_width reports the picture's own width, not the placed width.
      EXPECT_EQ(fast.natural_width, f.what == std::string("tall and narrow") ? 97 : 1203);
    }
  }
}

TEST(PlaceJpeg, DamageAndCuts) {
  const ByteVec jpeg = fixtures::MakeJpeg(fixtures::Photo(320, 1200, false), fixtures::JpegKind::kRgb);
  const ByteVec cut = Cut(jpeg, jpeg.size() * 3 / 4);
  // Cut three quarters down, the scaling modes lack rows they need and give nothing.
  EXPECT_TRUE(Place(cut, 250, 250, 1).empty());
  EXPECT_TRUE(Place(cut, 250, 250, 2).empty());
  // Mode 0 reads only the rows it shows: a cut below them is not seen.
  EXPECT_EQ(Place(cut, 250, 250, 0).pixels, Place(jpeg, 250, 250, 0).pixels);
  // At 400 bytes even the rows that mode 0 shows are gone.
  EXPECT_TRUE(Place(Cut(jpeg, 400), 250, 250, 0).empty());
  // A 0 x 0 box leaves nothing to draw.
  EXPECT_TRUE(Place(jpeg, 0, 0, 2).empty());
  EXPECT_TRUE(Place(JpegWithSize(jpeg, 9000, 9000), 250, 250, 2).empty());
}

TEST(PlacePng, OnePassShowsExactlyWhatTheWholeDecodeShows) {
  using fixtures::PngKind;
  const fixtures::TrueColour photo = fixtures::Photo(613, 419, true);
  // Both sources are odd sizes larger than the 250 boxes, so those boxes shrink or cut them.
  Indexed palette = fixtures::Pattern(301, 277, 16, 5);
  palette.palette[1].a = 0;
  palette.palette[2].a = 90;
  const struct {
    const char* what;
    ByteVec png;
  } files[] = {
      {"alpha", fixtures::MakePng(photo, PngKind::kRgba)},
      {"colour", fixtures::MakePng(photo, PngKind::kRgb)},
      {"palette with transparency", fixtures::MakePng(palette, PngKind::kPalette)},
      {"grey, 16 bits", fixtures::MakePng(palette, PngKind::kGray16)},
      {"interlaced (decoded whole)", fixtures::MakePng(photo, PngKind::kRgba, true)},
  };
  const BoxView boxes[] = {{250, 250, 0, 0x00FFFFFF}, {250, 250, 1, 0x00102030},   {250, 250, 2, 0x00F0F0F0},
                           {700, 300, 2, 0},          {1000, 1000, 1, 0x0000FF00}, {31, 7, 0, 0}};
  for (const auto& f : files) {
    for (const BoxView& b : boxes) {
      SCOPED_TRACE(testing::Message() << f.what << " in " << b.width << "x" << b.height << ", mode " << b.mode);
      const PlacedPicture fast = Place(f.png, b.width, b.height, b.mode, b.background);
      const PlacedPicture whole = PlaceWhole(f.png, b.width, b.height, b.mode, b.background);
      // The one-pass path must give the same bytes as decoding whole, for every box and colour
      // type; the interlaced file reaches the same result through a whole decode.
      EXPECT_TRUE(LooksTheSame(fast, whole, 0));
      EXPECT_EQ(fast.pixels, whole.pixels);
      // Files with alpha or palette transparency report blended; the opaque colour and grey files
      // do not.
      EXPECT_EQ(fast.blended, f.what != std::string("colour") && f.what != std::string("grey, 16 bits"));
    }
  }
}

TEST(PlacePng, DamageAndCuts) {
  const ByteVec png = fixtures::MakePng(fixtures::Photo(300, 1500, false), fixtures::PngKind::kRgb);
  const ByteVec cut = Cut(png, png.size() * 3 / 4);
  // Cut three quarters down, the scaling modes lack rows they need and give nothing.
  EXPECT_TRUE(Place(cut, 250, 250, 1).empty());
  EXPECT_TRUE(Place(cut, 250, 250, 2).empty());
  // Mode 0 reads only the rows it shows: a cut below them is not seen.
  EXPECT_EQ(Place(cut, 250, 250, 0).pixels, Place(png, 250, 250, 0).pixels);
  // With only 200 bytes even mode 0 has nothing to show.
  EXPECT_TRUE(Place(Cut(png, 200), 250, 250, 0).empty());
}

// ---------------------------------------------------------------- drawing helpers

TEST(PlacePicture, DisplayModes) {
  struct Case {
    int box_w, box_h, pic_w, pic_h, mode;
    // Mode 2 fits and keeps the shape: 500 x 100 in a 250 box becomes 250 x 50 at top (250 - 50) /
    // 2 = 100, and 1000 x 1000 in 300 x 200 becomes 200 x 200 at left 50. Mode 0 keeps the natural
    // size at the corner and mode 1 fills the box. Modes outside 0..2 are clamped.
    PictureRect want;
  } cases[] = {
      {250, 250, 500, 100, 2, {0, 100, 250, 50}},
      {250, 250, 100, 500, 2, {100, 0, 50, 250}},
      {300, 200, 1000, 1000, 2, {50, 0, 200, 200}},
      {250, 250, 100, 50, 2, {75, 100, 100, 50}},  // fits: natural size, centred
      {250, 250, 250, 250, 2, {0, 0, 250, 250}},
      {251, 250, 100, 50, 2, {75, 100, 100, 50}},  // odd margin rounds down
      {100, 100, 10000, 1, 2, {0, 49, 100, 1}},    // never shrunk to nothing
      {250, 250, 500, 100, 0, {0, 0, 500, 100}},   // cut off by the box
      {250, 250, 500, 100, 1, {0, 0, 250, 250}},
      {250, 250, 10, 10, 1, {0, 0, 250, 250}},
      {250, 250, 500, 100, 7, {0, 100, 250, 50}},  // mode clamped to 2
      {250, 250, 500, 100, -3, {0, 0, 500, 100}},  // and to 0
      {0, 0, 500, 100, 2, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PictureRect r = PlacePicture(c.box_w, c.box_h, c.pic_w, c.pic_h, c.mode);
    EXPECT_EQ(r, c.want) << c.box_w << "x" << c.box_h << " " << c.pic_w << "x" << c.pic_h << " mode " << c.mode
                         << ": got " << r.left << "," << r.top << " " << r.width << "x" << r.height;
  }
}

TEST(BlendOverColour, AlphaMixesWithTheBackground) {
  // B, G, R, A pixels over the colour 0x00BBGGRR = 0x00302010 (red 0x10, green 0x20, blue 0x30).
  std::vector<uint8_t> px = {200, 100, 50, 255, 200, 100, 50, 0, 200, 100, 50, 128, 0, 0, 0, 0};
  // Alpha 255 keeps the pixel and 0 takes the background. 128 gives (pixel * 128 + background *
  // 127 + 127) / 255, rounded to nearest. Every result is opaque.
  BlendOverColour(px, 0x00302010);
  const std::vector<uint8_t> want = {200,
                                     100,
                                     50,
                                     255,
                                     0x30,
                                     0x20,
                                     0x10,
                                     255,
                                     (200 * 128 + 0x30 * 127 + 127) / 255,
                                     (100 * 128 + 0x20 * 127 + 127) / 255,
                                     (50 * 128 + 0x10 * 127 + 127) / 255,
                                     255,
                                     0x30,
                                     0x20,
                                     0x10,
                                     255};
  EXPECT_EQ(px, want);
}

}  // namespace
}  // namespace zanvo
