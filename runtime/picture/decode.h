// Picture decoding for the picture box: bytes in, plain pixels out. No windows.h here,
// so the decoders build natively for unit tests and sanitizer fuzzing.
//
// The format is recognised from the first 8 bytes only. Any input gives either a
// picture or no picture (an empty result); nothing here crashes, throws or allocates
// beyond the limits below. Rules shared by the formats:
// - A file cut off before its last pixel gives no picture; a GIF keeps the frames that
//   were complete before the cut. What follows the pixels (IEND, EOI, trailer) may be
//   missing. Damaged JPEG data that libjpeg can get past is shown as libjpeg decodes it.
// - Palette indices beyond the colour table draw black.
// - ICO/CUR: the first image 32 pixels wide with more than 15 colours, else the last
//   one; a directory colour count of 0 means 256 or more, so it counts as more than 15.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "value.h"

namespace zanvo {

// Limits on what one picture may cost. A 50-megapixel photo fits; a picture whose
// header claims more gives no picture, before anything large is allocated.
constexpr int kMaxPictureSide = 32767;                // what GDI reliably stretches
constexpr int64_t kMaxPicturePixels = 8192LL * 8192;  // 64 Mi pixels = 256 MiB BGRA
// DecodeGif keeps every frame composed at full size. Frames beyond these budgets are
// left out; the same pixel budget also bounds the decoding work of the frames' own
// rectangles. A GifAnimation keeps no frames: only the number of frames applies.
constexpr int64_t kMaxAnimationPixels = 8192LL * 8192;
constexpr int kMaxAnimationFrames = 10000;
// GIF delays of 10 ms or less (0 and 1 hundredth) play at 100 ms, as browsers do:
// such files were made for viewers that ignored tiny delays.
constexpr int kShortFrameDelayMs = 10;
constexpr int kDefaultFrameDelayMs = 100;
// Progressive JPEG: more scans than this is an attack, not a photo; libjpeg's own
// working memory (coefficient buffers) is capped too.
constexpr int kMaxJpegScans = 500;
constexpr long kMaxJpegWorkMemory = 256L * 1024 * 1024;

enum class PictureFormat { kNone, kBmp, kJpeg, kPng, kIco, kCur, kGif, kPcx8, kPcxMono };

struct PictureFrame {
  std::vector<uint8_t> pixels;  // width*height*4 bytes: B, G, R, A; rows top-down
  int delay_ms = 0;             // animation only: how long this frame stays
};

struct Picture {
  int width = 0;
  int height = 0;
  // Some pixel is not fully opaque: draw by blending over the background colour.
  bool has_alpha = false;
  std::vector<PictureFrame> frames;  // none: no picture; several: a GIF animation

  bool empty() const { return frames.empty(); }
};

// The table of leading bytes; fewer than 8 bytes is never a picture.
PictureFormat RecognisePicture(const uint8_t* data, size_t size);

// Recognise and decode; an empty Picture when the data makes no picture.
Picture DecodePicture(const uint8_t* data, size_t size);
Picture DecodePicture(const Bytes& data);

// The single decoders, for the fuzzers and tests; each checks its input itself. Unlike
// DecodePicture they let a refused allocation (std::bad_alloc) through.
Picture DecodeBmp(const uint8_t* data, size_t size);
Picture DecodeIcon(const uint8_t* data, size_t size);  // ICO and CUR
Picture DecodePcx(const uint8_t* data, size_t size);   // 8-bit and black-and-white
Picture DecodeJpeg(const uint8_t* data, size_t size);
Picture DecodePng(const uint8_t* data, size_t size);
Picture DecodeGif(const uint8_t* data, size_t size);

// A GIF played frame by frame from its bytes, which must outlive it: only the frame shown
// (and, for disposal 3, the canvas before it) is in memory, whatever the animation's
// length. Frames, delays, disposal and transparency are those DecodeGif gives; after the
// last frame that can be composed comes the first again. Only the number of frames is
// budgeted, as no frame is kept.
class GifAnimation {
 public:
  // Null when the data makes no picture; else the first frame is composed.
  static std::unique_ptr<GifAnimation> Open(const uint8_t* data, size_t size);
  ~GifAnimation();

  int width() const;
  int height() const;
  const std::vector<uint8_t>& frame() const;  // BGRA, transparent where nothing is drawn
  int index() const { return index_; }
  int delay_ms() const;  // how long the frame stays
  // How often the animation plays, as the GIF encoder takes it: 0 forever, n times n;
  // once without a loop block. Read from the blocks before the second image, where files
  // put it.
  int loop_count() const;
  // Only one frame can be shown: nothing ever changes.
  bool still() const { return single_; }
  // Composes the frame that follows; false when the animation turns out to be still.
  bool Next();

  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

 private:
  struct Composition;
  GifAnimation();
  std::unique_ptr<Composition> composer_;
  int index_ = 0;
  bool single_ = false;
};

// Where a picture goes in a box, by display mode (clamped to 0..3):
// 0 natural size at the top-left (the box cuts off the rest), 1 stretched over the
// whole box, 2 centred, at natural size when it fits, else shrunk to fit keeping its
// proportions (never enlarged), 3 framed: a part of the picture fills the whole box
// (see BoxView::source).
struct PictureRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};
PictureRect PlacePicture(int box_width, int box_height, int picture_width, int picture_height, int mode);

// Blends BGRA pixels over a colour 0x00BBGGRR in place; every alpha becomes 255.
void BlendOverColour(std::vector<uint8_t>& bgra, uint32_t colour);

constexpr int kFramedMode = 3;

// What a box shows: its size, the display mode and the colour that transparency is
// blended over (0x00BBGGRR). Framed (mode 3), `source` is the part of the picture, in its
// own pixels and cut to it, that fills the box: shrunk by area averaging to the box's
// size, never enlarged (a part smaller than the box comes out at its own size, for the
// drawing to enlarge).
struct BoxView {
  int width = 0;
  int height = 0;
  int mode = 0;
  uint32_t background = 0;
  PictureRect source;
  friend bool operator==(const BoxView&, const BoxView&) = default;
};

// How much of a picture a box needs: mode 0 the top-left part inside the box (`crop`),
// modes 1 and 2 the placed size, but never more than the picture along either side
// (enlarging is left to the drawing); mode 3 `source` shrunk to at most the box's size.
// `source` is the part of the picture read: the whole picture except in modes 0 and 3.
struct BoxFit {
  PictureRect placed;
  PictureRect source;
  int width = 0;
  int height = 0;
  bool crop = false;
};
BoxFit FitInBox(int picture_width, int picture_height, const BoxView& box);

// The part of a picture that a box shows, ready to draw: transparency blended over the
// background, then cut or shrunk to FitInBox's size. Shrinking averages the area each
// output pixel covers; every path uses the same arithmetic, so a picture shows the same
// however it was decoded.
struct PlacedPicture {
  int natural_width = 0;  // the picture's own size
  int natural_height = 0;
  PictureRect placed;  // where the box draws `pixels`
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width*height*4 bytes: B, G, R, 255; rows top-down
  // Some pixel shown was not opaque: another background needs placing anew.
  bool blended = false;

  bool empty() const { return pixels.empty(); }
};

// Decodes only what the box shows where the format allows (JPEG at a reduced scale or
// cut; PNG row by row); else decodes whole and places. An empty result: no picture, or
// nothing of it inside the box. In mode 0 only the rows shown are read, so a file cut off
// below them still shows.
PlacedPicture PlacePictureData(const uint8_t* data, size_t size, const BoxView& box);
// The full-size path: a decoded picture (its first frame), or one frame of BGRA pixels.
PlacedPicture PlaceDecoded(const Picture& picture, const BoxView& box);
PlacedPicture PlaceFrame(const uint8_t* bgra, int width, int height, bool may_have_alpha, const BoxView& box);
// The fast paths, for the fuzzers and tests; like the single decoders they let a refused
// allocation through.
PlacedPicture PlaceJpeg(const uint8_t* data, size_t size, const BoxView& box);
PlacedPicture PlacePng(const uint8_t* data, size_t size, const BoxView& box);
PlacedPicture PlaceGif(const uint8_t* data, size_t size, const BoxView& box);  // the first frame

}  // namespace zanvo
