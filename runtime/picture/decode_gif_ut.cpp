#include <gtest/gtest.h>

#include <iterator>

#include "decode_ut.h"

namespace zanvo {
namespace {

using namespace picture_test;

TEST(DecodeGif, FramesAndDelays) {
  struct Case {
    int delay_cs, played_ms;
  } cases[] = {{0, 100}, {1, 100}, {2, 20}, {5, 50}, {50, 500}, {65535, 655350}};
  std::vector<fixtures::GifFrame> frames;
  for (size_t i = 0; i < std::size(cases); ++i) {
    fixtures::GifFrame f;
    f.image = Solid(3, 2, static_cast<uint8_t>(i % 4));
    f.delay_cs = cases[i].delay_cs;
    frames.push_back(f);
  }
  frames.push_back(frames[0]);
  frames.back().control = false;  // no control extension: no delay given
  const Picture p = Decode(fixtures::MakeGif(3, 2, kGifColours, frames));
  ASSERT_EQ(p.frames.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(p.frames[i].delay_ms, cases[i].played_ms) << cases[i].delay_cs;
    EXPECT_TRUE(PixelsAre(p, i, 3, 2, [&](int, int) { return kGifColours[i % 4]; }));
  }
  EXPECT_EQ(p.frames.back().delay_ms, 100);
  EXPECT_FALSE(p.has_alpha);

  const Picture one = Decode(fixtures::MakeGif(3, 2, kGifColours, {frames[0]}));
  EXPECT_EQ(one.frames.size(), 1u);
}

TEST(DecodeGif, DisposalMethods) {
  // Red background frame; a blue pixel at (1,0) with the disposal under test; then a green
  // pixel at (2,1). The third frame shows what the disposal left at (1,0).
  const Rgba red = kGifColours[0], blue = kGifColours[2], green = kGifColours[1], clear = {0, 0, 0, 0};
  struct Case {
    int disposal;
    Rgba left_at_1_0;
  } cases[] = {{0, blue}, {1, blue}, {2, clear}, {3, red}, {5, blue}};
  for (const Case& c : cases) {
    fixtures::GifFrame f0, f1, f2;
    f0.image = Solid(4, 2, 0);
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
  f1.transparent = 3;
  const Picture p = Decode(fixtures::MakeGif(3, 2, kGifColours, {f0, f1}));
  ASSERT_EQ(p.frames.size(), 2u);
  EXPECT_TRUE(p.has_alpha);
  const Rgba clear = {0, 0, 0, 0};
  EXPECT_TRUE(PixelsAre(p, 0, 3, 2, [&](int x, int) { return x < 2 ? kGifColours[0] : clear; }));
  EXPECT_TRUE(PixelsAre(p, 1, 3, 2, [&](int x, int y) {
    return x == 1 && y == 0 ? kGifColours[2] : x < 2 ? kGifColours[0] : clear;
  }));
}

TEST(DecodeGif, InterlacedClippedLocalColoursAndBadIndices) {
  Indexed img = fixtures::Pattern(5, 11, 8);  // its palette becomes the local table
  fixtures::GifFrame f;
  f.image = img;
  f.interlaced = true;
  EXPECT_TRUE(PixelsAre(Decode(fixtures::MakeGif(5, 11, {}, {f})), 0, 5, 11, Opaque(img)));

  // Reaching past the screen is cut off; indices beyond the colour table draw black. The
  // encoder will not write such indices, so an 8-entry global table is cut to 4 afterwards.
  fixtures::GifFrame wide;
  wide.left = 2;
  wide.image = Indexed{4, 1, {7, 1, 0, 2}, {}};
  std::vector<Rgba> eight = kGifColours;
  eight.resize(8);
  ByteVec bytes = fixtures::MakeGif(4, 1, eight, {wide});
  ASSERT_EQ(bytes[10] & 7, 2);
  bytes[10] = static_cast<uint8_t>((bytes[10] & ~7) | 1);
  bytes.erase(bytes.begin() + 13 + 12, bytes.begin() + 13 + 24);
  const Picture p = Decode(bytes);
  EXPECT_TRUE(PixelsAre(p, 0, 4, 1, [&](int x, int) {
    return x < 2 ? Rgba{0, 0, 0, 0} : x == 2 ? Rgba{0, 0, 0, 255} : kGifColours[1];
  }));

  // A screen of size 0 takes the first image's extent.
  fixtures::GifFrame at;
  at.left = 1;
  at.image = Solid(2, 3, 1);
  const Picture q = Decode(fixtures::MakeGif(0, 0, kGifColours, {at}));
  EXPECT_EQ(q.width, 3);
  EXPECT_EQ(q.height, 3);
}

TEST(DecodeGif, CutOffFramesAreLeftOut) {
  std::vector<fixtures::GifFrame> frames(3);
  for (int i = 0; i < 3; ++i) frames[i].image = fixtures::Pattern(40, 40, 4, 3 + i);
  for (auto& f : frames) f.image.palette.clear();
  const ByteVec whole = fixtures::MakeGif(40, 40, kGifColours, frames);
  const ByteVec two = fixtures::MakeGif(40, 40, kGifColours, {frames[0], frames[1]});
  EXPECT_EQ(Decode(whole).frames.size(), 3u);
  EXPECT_EQ(Decode(Cut(whole, whole.size() - 1)).frames.size(), 3u);  // no trailer
  EXPECT_EQ(Decode(Cut(whole, two.size() + 30)).frames.size(), 2u);   // inside the third
  const ByteVec one = fixtures::MakeGif(40, 40, kGifColours, {frames[0]});
  EXPECT_TRUE(Decode(Cut(one, one.size() - 10)).empty());  // inside the only frame
}

TEST(DecodeGif, FramesBeyondTheBudgetAreLeftOut) {
  // 4096x4096 canvas: 4 frames fill the 64 Mi pixel budget; the 5th and 6th are dropped.
  fixtures::GifFrame f;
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
  EXPECT_FALSE(gif->Next());
  EXPECT_TRUE(gif->frame() == Decode(one).frames[0].pixels);
  // A second frame that cannot be decoded: still, once that shows.
  const ByteVec two = fixtures::MakeGif(9, 9, kGifColours, {f, f});
  const ByteVec cut = Cut(two, two.size() - 8);
  gif = GifAnimation::Open(cut.data(), cut.size());
  ASSERT_TRUE(gif);
  EXPECT_FALSE(gif->Next());
  EXPECT_TRUE(gif->still());
  EXPECT_TRUE(gif->frame() == Decode(one).frames[0].pixels);
  EXPECT_FALSE(GifAnimation::Open(one.data(), one.size() - 10));
  EXPECT_FALSE(GifAnimation::Open(nullptr, 0));
  // The box shows the first frame of any GIF.
  EXPECT_EQ(Place(two, 250, 250, 2).pixels, PlaceWhole(two, 250, 250, 2).pixels);
}

// `block` put into a GIF of `frames` frames, before its first image or after it.
ByteVec WithBlock(const ByteVec& block, int frames, bool afterFirstImage) {
  fixtures::GifFrame f;
  f.image = fixtures::Pattern(4, 4, 4, 2);
  f.image.palette.clear();
  const ByteVec one = fixtures::MakeGif(4, 4, kGifColours, {f});
  ByteVec gif = fixtures::MakeGif(4, 4, kGifColours, std::vector<fixtures::GifFrame>(frames, f));
  // The header and the global colour table (4 colours), then each frame's control
  // extension and image; the trailer ends the single-frame file.
  const size_t at = afterFirstImage ? one.size() - 1 : 13 + 12;
  gif.insert(gif.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
  return gif;
}

ByteVec LoopBlock(const char* id, std::initializer_list<uint8_t> data) {
  ByteVec b = {0x21, 0xFF, 11};
  b.insert(b.end(), id, id + 11);
  b.push_back(static_cast<uint8_t>(data.size()));
  b.insert(b.end(), data);
  b.push_back(0);
  return b;
}

TEST(GifAnimation, LoopCountFromTheLoopBlock) {
  const struct {
    const char* what;
    ByteVec block;
    bool after;
    int loop_count;
  } cases[] = {
      {"no block: once", {}, false, 1},
      {"0 repeats: forever", LoopBlock("NETSCAPE2.0", {1, 0, 0}), false, 0},
      {"2 repeats: three plays", LoopBlock("NETSCAPE2.0", {1, 2, 0}), false, 3},
      {"the high byte", LoopBlock("NETSCAPE2.0", {1, 0, 1}), false, 257},
      {"after the first image", LoopBlock("NETSCAPE2.0", {1, 4, 0}), true, 5},
      {"another application's block", LoopBlock("XMPDataXMP!", {1, 2, 0}), false, 1},
      {"a sub-block too short", LoopBlock("NETSCAPE2.0", {1, 2}), false, 1},
      {"a sub-block of another id", LoopBlock("NETSCAPE2.0", {2, 2, 0}), false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ByteVec gif = WithBlock(c.block, 3, c.after);
    std::unique_ptr<GifAnimation> a = GifAnimation::Open(gif.data(), gif.size());
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->still());
    EXPECT_EQ(a->loop_count(), c.loop_count);
    // The block changes nothing of what plays.
    EXPECT_EQ(Decode(gif).frames.size(), 3u);
  }
}

}  // namespace
}  // namespace zanvo
