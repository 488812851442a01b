/*
 * Tests for the BMP and ICO/CUR decoders, built on the picture_test helpers. The fixtures build
 * files in memory from an Indexed pattern, and the tests compare decoded pixels with the pattern's
 * own colours. Cut and Patch32 damage a known-good file so that one header rule fails at a time.
 * Each rejection test expects an empty Picture, never a crash. The icon tests make each image a
 * different width, so the decoded width shows which directory entry was chosen.
 */
#include <gtest/gtest.h>

#include "decode_ut.h"

namespace zanvo {
namespace {

using namespace picture_test;

// ---------------------------------------------------------------- BMP

TEST(DecodeBmp, EveryDepthHeaderAndRowOrder) {
  // Depths 1 to 32 with the OS/2 12-byte header and the 40, 108 and 124-byte headers, which
  // ParseDibHeader reads only up to its first 40 bytes.
  struct Case {
    int bpp, header;
  } cases[] = {{1, 40},   {4, 40},   {8, 40}, {24, 40}, {32, 40}, {1, 108}, {8, 108},
               {24, 124}, {32, 124}, {1, 12}, {4, 12},  {8, 12},  {24, 12}};
  for (const Case& c : cases) {
    // Odd width: every depth needs row padding somewhere.
    const Indexed img = fixtures::Pattern(13, 7, c.bpp <= 8 ? 1 << c.bpp : 200);
    for (bool top_down : {false, true}) {
      // The core header's 16-bit height is read unsigned, so it never goes negative.
      if (top_down && c.header == 12) continue;  // the core header cannot say top-down
      fixtures::DibOptions o;
      o.bpp = c.bpp;
      o.header_size = c.header;
      o.top_down = top_down;
      const Picture p = Decode(fixtures::MakeBmp(img, o));
      SCOPED_TRACE(testing::Message() << c.bpp << " bits, header " << c.header
                                      << (top_down ? ", top-down" : ", bottom-up"));
      EXPECT_TRUE(PixelsAre(p, 0, 13, 7, Opaque(img)));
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
  ByteVec plain = fixtures::MakeBmp(img, o);
  // These masks are the plain B, G, R bytes, so the 32-bit pixels are copied as if uncompressed.
  EXPECT_TRUE(PixelsAre(Decode(plain), 0, 5, 3, Opaque(img)));
  ByteVec swapped = plain;
  swapped[14 + 40] = 0xFF;  // red mask now 0x00FF00FF
  // Any mask other than the plain bytes makes ParseDibHeader refuse the header outright.
  EXPECT_TRUE(Decode(swapped).empty());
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
         // The bit count at DIB offset 14 becomes 2, which is not among the depths the decoder
         // accepts.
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
  // A header size below 40 that is not 12, and one larger than the data, are both refused.
  // INT32_MIN negates to 2^31, above twice the side limit. 10000 × 10000 is 100 million pixels,
  // above kMaxPicturePixels' 64 Mi.
  for (const Case& c : cases) EXPECT_TRUE(Decode(c.bytes).empty()) << c.what;
}

// Findings of the fuzzers, kept as they were found (inputs end exactly at the data's end).
TEST(DecodeBmp, FuzzFindings) {
  const ByteVec cases[] = {
      // 32-bit bit fields in a 42-byte header: the masks were read past the file's end.
      {0x42, 0x4d, 0xce, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x00,
       0x60, 0x40, 0x00, 0x00, 0x91, 0xda, 0x20, 0x00, 0x00, 0x20, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x92, 0xb4, 0x5a,
       0xfd, 0x29, 0xf7, 0x5a, 0x00, 0x00, 0x05, 0x20, 0x01, 0x00, 0x20, 0x00, 0x22, 0x5a, 0x0b, 0xde, 0x33, 0x5a},
  };
  // A 42-byte header is neither 40 nor at least 52, so ParseDibHeader refuses it before reading
  // any mask.
  for (const ByteVec& c : cases) EXPECT_TRUE(Decode(c).empty());
}

TEST(DecodeBmp, Boundaries) {
  // Side limit exactly: fine; the last row may lack its padding, nothing more.
  Indexed wide = fixtures::Pattern(kMaxPictureSide, 1, 3);
  fixtures::DibOptions o;
  const ByteVec file = fixtures::MakeBmp(wide, o);  // 32767*3 = 98301 bytes + 3 padding
  EXPECT_EQ(Decode(file).width, kMaxPictureSide);
  // The 24-bit row holds 98301 bytes, and its stride rounds up to 98304. RowsFit needs only the
  // last row's own bytes, so cutting the 3 padding bytes still decodes, while a fourth byte cut
  // loses pixel data.
  EXPECT_FALSE(Decode(Cut(file, file.size() - 3)).empty());
  EXPECT_TRUE(Decode(Cut(file, file.size() - 4)).empty());

  // Indices beyond a shortened colour table draw black.
  Indexed img = fixtures::Pattern(4, 1, 8);
  o.bpp = 8;
  // With clr_used 2 only entries 0 and 1 are read; ReadPalette leaves the rest opaque black, so
  // pixels 2 and 3 come out black.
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
    // Each entry gives its width byte, height 2 and its colour count byte, with a 24-bit DIB of
    // width i+1.
    list.push_back({static_cast<uint8_t>(entries[i].first), 2, static_cast<uint8_t>(entries[i].second),
                    fixtures::MakeIconDib(img, 24)});
  }
  return fixtures::MakeIcon(type, list);
}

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
      // ICO (type 1) and CUR (type 2) choose the same way. A width byte of 0 never equals 32, so
      // such an entry is only chosen as the last one.
      EXPECT_EQ(p.width, c.chosen + 1) << "type " << type << ", case chosen " << c.chosen;
    }
  }
}

TEST(DecodeIcon, MaskAndAlphaGiveTransparency) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    Indexed img = fixtures::Pattern(9, 5, bpp == 1 ? 2 : 4);
    // Below 32 bits the AND mask alone carries transparency; at 32 bits the fourth bytes do, and a
    // value of 128 is kept as it is.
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
  // All fourth bytes are zero, so any_alpha stays false and the decoder falls back to the AND
  // mask.
  const Picture p = Decode(fixtures::MakeIcon(2, {{9, 5, 0, fixtures::MakeIconDib(img, 32, false)}}));
  EXPECT_TRUE(PixelsAre(p, 0, 9, 5, [&](int x, int y) { return img.At(x, y); }));

  // An opaque icon says so.
  Indexed solid = fixtures::Pattern(3, 3, 2);
  // No palette entry is made transparent, so every mask bit is clear and NoteAlpha finds no alpha
  // below 255.
  EXPECT_FALSE(Decode(fixtures::MakeIcon(1, {{3, 3, 0, fixtures::MakeIconDib(solid, 4)}})).has_alpha);
}

TEST(DecodeIcon, PngInside) {
  Indexed img = fixtures::Pattern(32, 32, 5);
  img.palette[0].a = 0;
  img.palette[4].a = 77;
  const ByteVec png = fixtures::MakePng(img, fixtures::PngKind::kRgba);
  // The 16-wide entry is skipped; the 32-wide entry is chosen, and because its bytes start with
  // the PNG signature DecodePng decodes it.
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
  // Dropping the 14-byte file header leaves a bare DIB whose RLE compression the icon path
  // refuses.
  rle_dib.erase(rle_dib.begin(), rle_dib.begin() + 14);
  struct Case {
    const char* what;
    ByteVec bytes;
  } cases[] = {
      {"directory longer than the file",
       [&] {
         ByteVec v = good;
         // A count of 65535 needs 6 + 16 × 65535 bytes of directory, far more than the file holds.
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
  // A directory of zero entries is refused before any entry is read.
  EXPECT_TRUE(DecodeIcon(none.data(), none.size()).empty());
  // An image whose AND mask is missing is shown opaque.
  const Picture p = Decode(Patch32(Cut(good, good.size() - 16), 6 + 8, static_cast<uint32_t>(good.size() - 22 - 16)));
  EXPECT_TRUE(PixelsAre(p, 0, 4, 4, Opaque(img)));
}

}  // namespace
}  // namespace zanvo
