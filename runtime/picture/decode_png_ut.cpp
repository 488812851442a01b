#include <gtest/gtest.h>

#include <atomic>

#include "decode_ut.h"

namespace zanvo {
namespace {

using namespace picture_test;

// The allocation watch. libpng and zlib allocate with malloc; a block far beyond what a
// file needs is a fault even where its failure leaves no picture, the right result anyway.
std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};

void NoteAllocation(size_t n) {
  if (!watching.load(std::memory_order_relaxed)) return;
  size_t seen = largest.load(std::memory_order_relaxed);
  while (n > seen && !largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {}
}

}  // namespace
}  // namespace zanvo

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer owns malloc; it reports each allocation to a hook instead.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, size_t n) { zanvo::NoteAllocation(n); }
void OnFree(const volatile void*) {}
const int hooks_installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
// Takes the place of the C library's malloc for the whole program, libpng's included.
extern "C" void* __libc_malloc(size_t);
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
  largest = 0;
  watching = true;
  run();
  watching = false;
  return largest;
}

TEST(DecodePng, ColourTypesAndInterlacing) {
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
        if (c.kind == fixtures::PngKind::kGray16) e.r = e.b = e.g;
        return e;
      }));
      EXPECT_EQ(p.has_alpha, c.alpha);
    }
  }
}

TEST(DecodePng, ChunksThePictureDoesNotNeed) {
  // A 9 MB text chunk before the image data is skipped unread, not refused.
  const Indexed img = fixtures::Pattern(5, 4, 3);
  ByteVec png = fixtures::MakePng(img, fixtures::PngKind::kRgb);
  const uint32_t length = 9 * 1024 * 1024;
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
  for (const ByteVec& c : cases) {
    const size_t decoding = LargestAllocationIn([&] { EXPECT_TRUE(Decode(c).empty()); });
    const size_t placing = LargestAllocationIn([&] { EXPECT_TRUE(Place(c, 250, 250, 2).empty()); });
    EXPECT_GT(decoding, 0u) << "the watch sees no allocation, not even libpng's own state";
    EXPECT_LE(decoding, limit);
    EXPECT_LE(placing, limit);
  }
}

}  // namespace
}  // namespace zanvo
