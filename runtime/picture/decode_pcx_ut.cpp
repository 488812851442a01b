/*
 * Checks that eight-bit PCX under three version bytes, black and white PCX and a run crossing a
 * line decode to the pattern, and that damaged headers or cut-off data give an empty picture.
 */
#include <gtest/gtest.h>

#include "decode_ut.h"

namespace zanvo {
namespace {

using namespace picture_test;

TEST(DecodePcx, EightBitAndBlackAndWhite) {
  const Indexed img = fixtures::Pattern(13, 5, 200);
  // The decoder takes eight bits for any version byte up to 5.
  for (uint8_t version : {0, 2, 5}) {
    EXPECT_TRUE(PixelsAre(Decode(fixtures::MakePcx8(img, version)), 0, 13, 5, Opaque(img)))
        << "version " << int{version};
  }
  Indexed mono = fixtures::Pattern(21, 3, 2);
  const Picture p = Decode(fixtures::MakePcxMono(mono));
  EXPECT_TRUE(PixelsAre(p, 0, 21, 3, [&](int x, int y) {
    return mono.index[y * 21 + x] ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
  }));
  EXPECT_FALSE(p.has_alpha);

  // A run that goes on into the next line, as some writers produce.
  Indexed two = fixtures::Pattern(2, 2, 1);
  ByteVec crossing = fixtures::MakePcx8(two);
  // Keeps the 128-byte header and the 769-byte palette, putting in place of the data one run, 0xC4
  // then 0x00: four zero bytes that go on past the first line.
  crossing.erase(crossing.begin() + 128, crossing.end() - 769);
  crossing.insert(crossing.begin() + 128, {0xC4, 0x00});
  EXPECT_TRUE(PixelsAre(Decode(crossing), 0, 2, 2, Opaque(two)));
}

TEST(DecodePcx, WhatGivesNoPicture) {
  const Indexed img = fixtures::Pattern(13, 5, 200);
  const ByteVec good = fixtures::MakePcx8(img);
  const ByteVec mono = fixtures::MakePcxMono(fixtures::Pattern(21, 3, 2));
  auto with = [](ByteVec v, size_t at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), v.begin() + at);
    return v;
  };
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
  // Line bytes of 4 fall short of the 13 pixels a line holds, and cutting one byte moves the
  // palette's 0x0C marker off its place.
  for (const Case& c : cases) EXPECT_TRUE(Decode(c.bytes).empty()) << c.what;
}

}  // namespace
}  // namespace zanvo
