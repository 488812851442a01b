/*
 * Checks that each kind of JPEG the fixtures make decodes to the pattern's 64 x 48 size, with no
 * alpha and every checked pixel opaque, within 12 of the pattern's colours.
 */
#include <gtest/gtest.h>

#include "decode_ut.h"

namespace zanvo {
namespace {

using namespace picture_test;

TEST(DecodeJpeg, ColourSpacesAndProgressive) {
  // 16-pixel blocks of one colour: compare the blocks' centres, away from the blurred edges.
  const Indexed img = fixtures::Pattern(64, 48, 5, 16);
  for (auto kind : {fixtures::JpegKind::kRgb, fixtures::JpegKind::kGray, fixtures::JpegKind::kProgressive,
                    fixtures::JpegKind::kAdobeCmyk}) {
    const Picture p = Decode(fixtures::MakeJpeg(img, kind));
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind));
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 48);
    EXPECT_FALSE(p.has_alpha);
    // Steps of 16 from 8 land on each block's centre: 3 rows by 4 columns, 12 points for each
    // kind.
    for (int y = 8; y < 48; y += 16) {
      for (int x = 8; x < 64; x += 16) {
        Rgba e = img.At(x, y);
        // The grey kind is expected to repeat the pattern's green in all three channels.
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

}  // namespace
}  // namespace zanvo
