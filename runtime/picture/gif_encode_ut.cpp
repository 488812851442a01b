/*
 * Tests for the GIF encoder. They build frame sets from code (photo-like gradients, flat stripes
 * with a moving block, a square on a transparent ground) and encode them with EncodeGif or
 * GifEncoder. The results are checked three ways: decoding with DecodePicture to bound colour
 * error and compare delays, reading image descriptors and disposal modes with giflib to see which
 * rectangles were stored, and scanning for the NETSCAPE2.0 block. Two final tests check the
 * palette helpers directly: nearest-colour search, exact colour tables and palette choice.
 */
#include "gif_encode.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>

#include "decode.h"
#include "palette.h"

namespace zanvo {
namespace {

using Pixels = std::vector<uint8_t>;  // BGRA

// Parallel vectors indexed by frame; delays must hold at least as many entries as pixels.
struct Frames {
  int width = 0, height = 0;
  std::vector<Pixels> pixels;
  std::vector<int> delays;

  // The returned sources point into `pixels`, so this Frames must outlive every use of them and
  // must not be resized meanwhile.
  std::vector<GifSourceFrame> Sources() const {
    std::vector<GifSourceFrame> out;
    for (size_t i = 0; i < pixels.size(); ++i) out.push_back(GifSourceFrame{pixels[i].data(), delays[i]});
    return out;
  }
};

void Put(Pixels& p, int width, int x, int y, int r, int g, int b, int a = 255) {
  // Offset (y*width+x)*4 is computed in size_t so large pictures do not overflow int; e.g. width
  // 64 at (2, 1) gives (64+2)*4 = 264. Nothing checks bounds, so the caller keeps x below width.
  uint8_t* px = &p[(static_cast<size_t>(y) * width + x) * 4];
  px[0] = uint8_t(b), px[1] = uint8_t(g), px[2] = uint8_t(r), px[3] = uint8_t(a);
}

// Photo-like: smooth gradients, a pattern that moves with the frame, a little noise.
Frames Photographic(int width, int height, int count) {
  Frames f{width, height, {}, {}};
  // A fixed seed makes every call build the same frames, so two separate Photographic(80, 60, 4)
  // cases encode identical input. The generator runs on across frames, so each frame's noise
  // differs.
  std::mt19937 noise(7);
  for (int k = 0; k < count; ++k) {
    Pixels p(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double wave = std::sin((x + 3 * k) * 0.11) * std::cos(y * 0.07);
        // Noise in -4..4 is added to each channel before clamping.
        const int n = static_cast<int>(noise() % 9) - 4;
        Put(p, width, x, y, std::clamp(int(255.0 * x / width + 40 * wave) + n, 0, 255),
            std::clamp(int(200.0 * y / height + 50 * wave) + n, 0, 255),
            std::clamp(int(128 + 100 * std::sin((x + y + 5 * k) * 0.05)) + n, 0, 255));
      }
    f.pixels.push_back(std::move(p));
    f.delays.push_back(100);
  }
  return f;
}

// Flat colours: stripes of 40 colours, and a block that moves over them.
Frames Flat(int width, int height, int count) {
  Frames f{width, height, {}, {}};
  for (int k = 0; k < count; ++k) {
    Pixels p(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Diagonal bands 4 pixels wide and 6 tall cycle through 40 stripe indices. Red stripe*6 is
        // distinct for each index, so with the block colour a frame holds 41 colours, which fit an
        // exact table.
        const int stripe = (x / 4 + y / 6) % 40;
        // A 20 x 20 block whose left edge moves 7 pixels right per frame, from x = 5.
        const bool block = x >= 5 + 7 * k && x < 25 + 7 * k && y >= 10 && y < 30;
        if (block)
          Put(p, width, x, y, 250, 20, 20);
        else
          Put(p, width, x, y, stripe * 6, 255 - stripe * 5, (stripe * 37) % 256);
      }
    f.pixels.push_back(std::move(p));
    // The delays are 50, 100, 150 ms and so on: whole hundredths that must round-trip exactly.
    f.delays.push_back(50 * (k + 1));
  }
  return f;
}

// A square on nothing that moves: each frame must clear where the square was.
Frames MovingSticker(int width, int height, int count) {
  Frames f{width, height, {}, {}};
  for (int k = 0; k < count; ++k) {
    // Zero-filled, so everything outside the square has alpha 0 and is transparent.
    Pixels p(static_cast<size_t>(width) * height * 4, 0);
    // A 16 x 16 square that moves 10 pixels right per frame, clipped at the right edge. Its red
    // value 30*k changes each frame.
    for (int y = 8; y < 24; ++y)
      for (int x = 4 + 10 * k; x < 20 + 10 * k && x < width; ++x) Put(p, width, x, y, 30 * k, 120, 200);
    f.pixels.push_back(std::move(p));
    f.delays.push_back(100);
  }
  return f;
}

// Averages the squared error over the colour channels of every pixel in every frame, transparent
// ones included. The caller must first ensure `got` has as many frames. Identical input returns 99
// in place of infinity; e.g. a mean squared error of 26 gives 10*log10(65025/26) ≈ 34.0.
double Psnr(const Frames& want, const Picture& got) {
  double sq = 0;
  size_t n = 0;
  for (size_t k = 0; k < want.pixels.size(); ++k)
    for (size_t i = 0; i < want.pixels[k].size(); i += 4)
      for (int c = 0; c < 3; ++c) {
        const double d = double(want.pixels[k][i + c]) - got.frames[k].pixels[i + c];
        sq += d * d, ++n;
      }
  return sq == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * n / sq);
}

// The largest difference of a colour channel over every frame; alpha must match exactly
// (as opaque or transparent), and transparent pixels' colours do not count.
int WorstChannel(const Frames& want, const Picture& got) {
  int worst = 0;
  for (size_t k = 0; k < want.pixels.size(); ++k)
    for (size_t i = 0; i < want.pixels[k].size(); i += 4) {
      const bool opaque = want.pixels[k][i + 3] >= 128;
      // Opacity is taken as alpha >= 128 in the source but exactly 255 in the decoded frame. A
      // mismatch returns INT_MAX so that any allowed error fails.
      if (opaque != (got.frames[k].pixels[i + 3] == 255)) return INT_MAX;
      if (!opaque) continue;
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(want.pixels[k][i + c] - got.frames[k].pixels[i + c]));
    }
  return worst;
}

struct RoundTrip {
  const char* name;
  Frames frames;
  bool dither;
  // Zero with min_psnr 99 demands exact colours, since 99 is Psnr's value for no error.
  int worst_channel;  // largest error allowed on any channel
  double min_psnr;
};

TEST(GifEncode, RoundTripsThroughTheDecoder) {
  // Flat frames and the sticker have few colours, so both must survive exactly. The photographic
  // cases are reduced to a palette, and diffusion is allowed a larger per-channel error with a
  // lower PSNR floor.
  const RoundTrip cases[] = {
      {"flat colours stay exact", Flat(64, 40, 5), true, 0, 99},
      {"photographic, plain", Photographic(80, 60, 4), false, 24, 34},
      {"photographic, diffused", Photographic(80, 60, 4), true, 64, 30},
      {"transparent sticker moving", MovingSticker(60, 30, 4), true, 0, 99},
      {"one frame", Flat(17, 3, 1), false, 0, 99},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    GifEncodeOptions options;
    options.dither = c.dither;
    const std::vector<uint8_t> gif = EncodeGif(c.frames.width, c.frames.height, c.frames.Sources(), options);
    ASSERT_FALSE(gif.empty());
    // Frame count is asserted before the comparisons, because WorstChannel and Psnr index decoded
    // frames by source index.
    const Picture got = DecodePicture(gif.data(), gif.size());
    ASSERT_EQ(got.width, c.frames.width);
    ASSERT_EQ(got.height, c.frames.height);
    ASSERT_EQ(got.frames.size(), c.frames.pixels.size());
    for (size_t k = 0; k < got.frames.size(); ++k) EXPECT_EQ(got.frames[k].delay_ms, c.frames.delays[k]) << k;
    EXPECT_LE(WorstChannel(c.frames, got), c.worst_channel);
    EXPECT_GE(Psnr(c.frames, got), c.min_psnr);
  }
}

// The image descriptors of a GIF, read with giflib itself.
struct Stored {
  std::vector<GifImageDesc> images;
  std::vector<int> disposals;
};

Stored ReadStored(const std::vector<uint8_t>& gif) {
  struct In {
    const std::vector<uint8_t>* bytes;
    size_t pos;
  } in{&gif, 0};
  // A giflib read callback over the byte vector that copies at most what is left. At the end it
  // returns fewer bytes than asked.
  auto read = [](GifFileType* g, GifByteType* out, int n) {
    auto* s = static_cast<In*>(g->UserData);
    const int got = static_cast<int>(std::min<size_t>(n, s->bytes->size() - s->pos));
    std::memcpy(out, s->bytes->data() + s->pos, got);
    s->pos += got;
    return got;
  };
  int error = 0;
  GifFileType* g = DGifOpen(&in, read, &error);
  Stored stored;
  // If giflib cannot open the bytes, the result is an empty Stored, so the callers' size
  // assertions fail rather than index nothing.
  if (!g) return stored;
  if (DGifSlurp(g) == GIF_OK)
    for (int i = 0; i < g->ImageCount; ++i) {
      stored.images.push_back(g->SavedImages[i].ImageDesc);
      GraphicsControlBlock gcb;
      DGifSavedExtensionToGCB(g, i, &gcb);
      stored.disposals.push_back(gcb.DisposalMode);
    }
  // The file is closed whether or not DGifSlurp succeeded.
  DGifCloseFile(g, &error);
  return stored;
}

TEST(GifEncode, StoresOnlyWhatChanged) {
  Frames f = Flat(64, 40, 3);
  // With a copy of the last frame appended there are four frames, and the fourth changes no pixel.
  f.pixels.push_back(f.pixels.back());  // the last frame again: nothing changes
  f.delays.push_back(100);
  const std::vector<uint8_t> gif = EncodeGif(f.width, f.height, f.Sources());
  const Stored s = ReadStored(gif);
  ASSERT_EQ(s.images.size(), 4u);
  EXPECT_EQ(s.images[0].Width, 64);
  EXPECT_EQ(s.images[0].Height, 40);
  // The block moved 7 pixels right: its old and new places, 27 x 20 at (5, 10), then (12, 10).
  EXPECT_EQ(s.images[1].Left, 5);
  EXPECT_EQ(s.images[1].Top, 10);
  // Old block x 5..24 and new block x 12..31 give a union of x 5..31, so the width is 27. The
  // stripes are equal in every frame, so only the block rows 10..29 differ.
  EXPECT_EQ(s.images[1].Width, 27);
  EXPECT_EQ(s.images[1].Height, 20);
  EXPECT_EQ(s.images[2].Left, 12);
  // An unchanged frame is still stored, as a single pixel, so the frame count and its delay
  // remain.
  EXPECT_EQ(s.images[3].Width * s.images[3].Height, 1);
  // Every pixel is opaque, so no frame needs its area cleared before the next.
  EXPECT_EQ(s.disposals, (std::vector<int>{DISPOSE_DO_NOT, DISPOSE_DO_NOT, DISPOSE_DO_NOT, DISPOSE_DO_NOT}));
  const Picture got = DecodePicture(gif.data(), gif.size());
  EXPECT_EQ(WorstChannel(f, got), 0);

  // A sticker on nothing: each frame clears what the next one leaves transparent.
  const Frames sticker = MovingSticker(60, 30, 3);
  const Stored t = ReadStored(EncodeGif(sticker.width, sticker.height, sticker.Sources()));
  // The first two frames are disposed to background because the following frame leaves the old
  // square transparent. The last has nothing after it.
  EXPECT_EQ(t.disposals, (std::vector<int>{DISPOSE_BACKGROUND, DISPOSE_BACKGROUND, DISPOSE_DO_NOT}));
  EXPECT_EQ(t.images[0].Left, 4);
  EXPECT_EQ(t.images[0].Width, 16);
}

// The repeat count of the NETSCAPE2.0 block, or -1 without one.
int Repeats(const std::vector<uint8_t>& gif) {
  static const char kId[] = "NETSCAPE2.0";
  auto at = std::search(gif.begin(), gif.end(), kId, kId + 11);
  // After the 11 id bytes there must be 4 more: sub-block length 3, sub-block id 1, then a
  // little-endian count. For example, bytes 4 and 0 give 4.
  if (at == gif.end() || gif.end() - at < 15 || at[11] != 3 || at[12] != 1) return -1;
  return at[13] | (at[14] << 8);
}

TEST(GifEncode, LoopCountAndDelays) {
  Frames f = Flat(20, 20, 3);
  // 655350 ms is 65535 hundredths, the largest a GIF delay field holds. 10 ms is one hundredth,
  // which the decoder plays as its default.
  f.delays = {10, 2000, 655350};
  const struct {
    int loop_count;
    int repeats;
  } cases[] = {{0, 0}, {1, -1}, {2, 1}, {5, 4}, {70000, 65535}};
  for (const auto& c : cases) {
    GifEncodeOptions options;
    options.loop_count = c.loop_count;
    const std::vector<uint8_t> gif = EncodeGif(f.width, f.height, f.Sources(), options);
    EXPECT_EQ(Repeats(gif), c.repeats) << c.loop_count;
    const Picture got = DecodePicture(gif.data(), gif.size());
    ASSERT_EQ(got.frames.size(), 3u);
    EXPECT_EQ(got.frames[0].delay_ms, kDefaultFrameDelayMs);  // one hundredth plays as the default
    EXPECT_EQ(got.frames[1].delay_ms, 2000);
    EXPECT_EQ(got.frames[2].delay_ms, 655350);
  }
}

TEST(GifEncode, RefusesWhatItCannotMake) {
  const Frames f = Flat(8, 8, 2);
  const std::vector<GifSourceFrame> none;
  const std::vector<GifSourceFrame> missing{GifSourceFrame{nullptr, 100}};
  EXPECT_TRUE(EncodeGif(8, 8, none).empty());
  EXPECT_TRUE(EncodeGif(8, 8, missing).empty());
  EXPECT_TRUE(EncodeGif(0, 8, f.Sources()).empty());
  EXPECT_TRUE(EncodeGif(8, -1, f.Sources()).empty());
  EXPECT_TRUE(EncodeGif(kMaxGifSide + 1, 1, f.Sources()).empty());
  // Both sides are within kMaxGifSide, but 8192*8193 pixels exceeds kMaxGifPixels.
  EXPECT_TRUE(EncodeGif(8192, 8193, f.Sources()).empty());

  std::vector<std::pair<int, int>> seen;
  auto stop_after_one = [&seen](int done, int total) {
    seen.emplace_back(done, total);
    // This returns false on the first call, so progress is seen once, with (1, 2), and the
    // encoding yields nothing.
    return done < 1;
  };
  EXPECT_TRUE(EncodeGif(8, 8, f.Sources(), {}, stop_after_one).empty());
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}}));
  seen.clear();
  EXPECT_FALSE(EncodeGif(8, 8, f.Sources(), {}, [&seen](int d, int t) {
                 seen.emplace_back(d, t);
                 return true;
               }).empty());
  // Progress is reported after every frame, with the total fixed at the frame count.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
}

// Frames one at a time through a single buffer that the caller overwrites, as a caller
// composing frame after frame does.
// Finished into a string of bytes when `as_string`.
std::vector<uint8_t> EncodeStreaming(const Frames& f, const GifEncodeOptions& options, bool as_string = false) {
  GifEncoder encoder;
  if (!encoder.Begin(f.width, f.height, options)) return {};
  Pixels buffer(static_cast<size_t>(f.width) * f.height * 4);
  for (size_t k = 0; k < f.pixels.size(); ++k) {
    buffer = f.pixels[k];
    // The buffer is overwritten with 0x5A after each Add. If the encoder kept the pointer rather
    // than what it needs, the held-back frame would be read as 0x5A and the bytes would differ.
    if (!encoder.Add(buffer.data(), f.delays[k])) return {};
    // The frame just added waits for its successor, so after adding frame k only k frames are
    // written.
    EXPECT_EQ(encoder.written(), static_cast<int>(k));
    std::fill(buffer.begin(), buffer.end(), uint8_t{0x5A});
  }
  if (!as_string) return encoder.Finish();
  // Preloading `out` shows that Finish replaces its contents rather than appending.
  std::string out = "left over";
  EXPECT_TRUE(encoder.Finish(out));
  return std::vector<uint8_t>(out.begin(), out.end());
}

// The sticker's frames with a wholly transparent one and an opaque backdrop between them.
Frames ComingAndGoing() {
  Frames f = MovingSticker(48, 24, 4);
  // Frame 1 is wholly transparent, clearing the whole picture.
  std::fill(f.pixels[1].begin(), f.pixels[1].end(), uint8_t{0});
  // Frame 2 is made opaque everywhere, a black backdrop with the square on it, so everything is
  // covered before frame 3 clears it again.
  for (size_t i = 0; i < f.pixels[2].size(); i += 4) f.pixels[2][i + 3] = 255;
  return f;
}

TEST(GifEncode, FrameByFrameGivesTheSameBytes) {
  Frames repeated = Flat(30, 20, 2);
  // The third frame repeats the second, exercising the one-pixel unchanged frame while streaming.
  repeated.pixels.push_back(repeated.pixels.back());
  repeated.delays.push_back(70);
  const struct {
    const char* name;
    Frames frames;
    bool dither;
  } cases[] = {
      {"one frame", Flat(16, 12, 1), true},
      {"flat colours", Flat(64, 40, 4), true},
      {"a frame that changes nothing", repeated, true},
      {"photo, diffused", Photographic(40, 32, 4), true},
      {"photo, plain", Photographic(40, 32, 4), false},
      {"larger than one block of output", Photographic(240, 180, 3), true},
      {"a sticker that moves", MovingSticker(60, 30, 4), true},
      {"cleared, covered, cleared", ComingAndGoing(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GifEncodeOptions options;
    options.dither = c.dither;
    // A loop count of 3 makes both paths write the NETSCAPE2.0 block.
    options.loop_count = 3;
    const std::vector<uint8_t> whole = EncodeGif(c.frames.width, c.frames.height, c.frames.Sources(), options);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(DecodePicture(whole.data(), whole.size()).frames.size(), c.frames.pixels.size());
    EXPECT_EQ(EncodeStreaming(c.frames, options), whole);
    EXPECT_EQ(EncodeStreaming(c.frames, options, true), whole);
  }
}

TEST(GifEncode, FrameByFrameRefusesWhatItCannotMake) {
  const Frames f = Flat(8, 8, 2);
  GifEncoder encoder;
  EXPECT_FALSE(encoder.Add(f.pixels[0].data(), 100)) << "before Begin";
  EXPECT_TRUE(encoder.Finish().empty());
  // After each refused Begin, Add must fail too, so no earlier state is reused.
  for (auto [w, h] : {std::pair{0, 8}, {8, -1}, {kMaxGifSide + 1, 1}, {8192, 8193}}) {
    EXPECT_FALSE(encoder.Begin(w, h)) << w << " x " << h;
    EXPECT_FALSE(encoder.Add(f.pixels[0].data(), 100));
  }
  ASSERT_TRUE(encoder.Begin(8, 8));
  EXPECT_TRUE(encoder.Finish().empty()) << "no frames";
  EXPECT_TRUE(encoder.Finish().empty()) << "finished twice";
  std::string text = "left over";
  // A failed Finish into a string leaves it empty, not holding its old contents.
  EXPECT_FALSE(encoder.Finish(text));
  EXPECT_EQ(text, "");

  ASSERT_TRUE(encoder.Begin(8, 8));
  EXPECT_TRUE(encoder.Add(f.pixels[0].data(), 100));
  // A null frame fails and puts the encoding into a failed state: later Adds fail and Finish is
  // empty.
  EXPECT_FALSE(encoder.Add(nullptr, 100));
  EXPECT_FALSE(encoder.Add(f.pixels[1].data(), 100)) << "a failed encoding stays failed";
  EXPECT_TRUE(encoder.Finish().empty());

  // Begin again starts afresh.
  ASSERT_TRUE(encoder.Begin(8, 8));
  for (size_t k = 0; k < f.pixels.size(); ++k) ASSERT_TRUE(encoder.Add(f.pixels[k].data(), f.delays[k]));
  // A fresh Begin after a failure must give the same bytes as a one-shot encoding.
  EXPECT_EQ(encoder.Finish(), EncodeGif(8, 8, f.Sources()));
}

TEST(GifPalette, NearestSearchMatchesEveryDistance) {
  std::mt19937 random(3);
  for (int size : {1, 2, 7, 255, 256}) {
    std::vector<gifenc::Colour> palette;
    for (int i = 0; i < size; ++i)
      palette.push_back(gifenc::Colour{uint8_t(random()), uint8_t(random()), uint8_t(random())});
    gifenc::NearestColour nearest(palette);
    for (int probe = 0; probe < 2000; ++probe) {
      const int r = random() % 256, g = random() % 256, b = random() % 256;
      int best = INT_MAX;
      for (const gifenc::Colour& c : palette)
        best = std::min(best, (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b));
      // Squared distances are compared rather than indices, so any of several equally near entries
      // passes. Sizes 1 and 256 cover the edges of a table.
      const gifenc::Colour got = palette[nearest.Search(r, g, b)];
      ASSERT_EQ((got.r - r) * (got.r - r) + (got.g - g) * (got.g - g) + (got.b - b) * (got.b - b), best)
          << size << " colours, probe " << probe;
    }
  }
}

TEST(GifPalette, FewColoursAreKeptAndManyAreReduced) {
  std::vector<uint32_t> pixels;
  // The pairs (i % 256, i / 2) for i below 300 are all distinct: 300 colours, more than 256.
  for (int i = 0; i < 300; ++i) pixels.push_back(gifenc::Pack(i % 256, i / 2, 7));
  EXPECT_TRUE(gifenc::ExactColours(pixels, 256).empty());
  // The limit is capped at a table's 256 colours, so 300 colours are refused even with 1000
  // allowed.
  EXPECT_TRUE(gifenc::ExactColours(pixels, 1000).empty());  // never more than a table holds
  pixels.resize(200);
  EXPECT_EQ(gifenc::ExactColours(pixels, 256).size(), 200u);
  // Duplicates collapse, leaving colour 5 and then colour 6.
  EXPECT_EQ(gifenc::ExactColours({5, 5, 6, 5}, 2), (std::vector<gifenc::Colour>{gifenc::Unpack(5), gifenc::Unpack(6)}));

  // Sixteen colours far apart, each in many pixels: the chosen palette holds each of them.
  auto far_apart = [](int i) { return gifenc::Pack(i * 16, 255 - i * 16, (i * 80) % 256); };
  std::vector<uint32_t> sixteen;
  for (int i = 0; i < 16; ++i)
    for (int n = 0; n < 50 + i; ++n) sixteen.push_back(far_apart(i));
  const std::vector<gifenc::Colour> chosen = gifenc::ChoosePalette(sixteen, 16);
  ASSERT_EQ(chosen.size(), 16u);
  for (int i = 0; i < 16; ++i)
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), gifenc::Unpack(far_apart(i))), chosen.end()) << i;
  // Asking for 4 colours returns exactly 4.
  EXPECT_EQ(gifenc::ChoosePalette(sixteen, 4).size(), 4u);
}

}  // namespace
}  // namespace zanvo
