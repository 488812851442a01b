// GIF through giflib's record-by-record reader. Each frame is composed onto a canvas of
// the logical screen size and kept whole, so the player only has to show frame after
// frame. Rows are decoded one at a time straight onto the canvas: the memory needed is
// the frames kept, never the frame rectangles a file claims.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "decode.h"
#include "decode_internal.h"

namespace zanvo {

namespace {

struct GifInput {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int ReadFn(GifFileType* gif, GifByteType* out, int count) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  if (count <= 0) return 0;
  size_t n = std::min(static_cast<size_t>(count), in->size - in->pos);
  std::memcpy(out, in->data + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// What a graphic control extension says about the next image.
struct FrameControl {
  int disposal = 0;
  int delay_ms = 0;
  int transparent = -1;
};

FrameControl ReadControl(const GifByteType* ext) {
  FrameControl fc;
  if (ext[0] < 4) return fc;
  fc.disposal = (ext[1] >> 2) & 7;
  fc.delay_ms = (ext[2] | (ext[3] << 8)) * 10;
  if (ext[1] & 1) fc.transparent = ext[4];
  return fc;
}

int PlayedDelay(int delay_ms) { return delay_ms <= kShortFrameDelayMs ? kDefaultFrameDelayMs : delay_ms; }

// Rows in the order an interlaced image stores them.
int StoredRowToY(int row, int height, bool interlaced) {
  if (!interlaced) return row;
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    int rows_in_pass = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (row < rows_in_pass) return kStart[pass] + row * kStep[pass];
    row -= rows_in_pass;
  }
  return 0;  // not reached for row < height
}

class Composer {
 public:
  explicit Composer(GifFileType* gif) : gif_(gif) {}

  // Reads every record; the frames that decoded completely end up in picture_.
  void ReadAll() {
    for (;;) {
      GifRecordType type;
      if (DGifGetRecordType(gif_, &type) == GIF_ERROR) break;
      if (type == IMAGE_DESC_RECORD_TYPE) {
        if (!ReadImage()) break;
      } else if (type == EXTENSION_RECORD_TYPE) {
        if (!ReadExtension()) break;
      } else {
        break;  // the trailer, or a record that makes no sense
      }
    }
    // The last complete frame is still on the canvas: it moves instead of being copied,
    // so a still GIF costs one canvas, not two.
    if (pending_) {
      picture_.frames.push_back(PictureFrame{std::move(canvas_), pending_delay_ms_});
      pending_ = false;
    }
  }

  Picture& picture() { return picture_; }

 private:
  bool ReadExtension() {
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif_, &code, &ext) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && ext) control_ = ReadControl(ext);
    while (ext) {
      if (DGifGetExtensionNext(gif_, &ext) == GIF_ERROR) return false;
    }
    return true;
  }

  bool StartCanvas(const GifImageDesc& d) {
    int64_t w = gif_->SWidth, h = gif_->SHeight;
    // A logical screen of zero size takes the first image's extent.
    if (w == 0 || h == 0) w = int64_t{d.Left} + d.Width, h = int64_t{d.Top} + d.Height;
    if (!detail::SizeAllowed(w, h)) return false;
    picture_.width = static_cast<int>(w);
    picture_.height = static_cast<int>(h);
    canvas_.assign(static_cast<size_t>(w) * h * 4, 0);  // transparent
    return true;
  }

  bool ReadImage() {
    if (DGifGetImageDesc(gif_) == GIF_ERROR) return false;
    const GifImageDesc& d = gif_->Image;
    if (picture_.frames.empty() && !pending_ && !StartCanvas(d)) return false;
    const int64_t canvas_pixels = int64_t{picture_.width} * picture_.height;
    const int64_t rect_pixels = int64_t{d.Width} * d.Height;
    if (!detail::SizeAllowed(d.Width, d.Height)) return false;
    // Over budget: the animation ends with the frames it has.
    const int64_t frames = static_cast<int64_t>(picture_.frames.size()) + (pending_ ? 1 : 0);
    if (frames >= kMaxAnimationFrames || (frames + 1) * canvas_pixels > kMaxAnimationPixels ||
        decoded_pixels_ + rect_pixels > kMaxAnimationPixels)
      return false;
    decoded_pixels_ += rect_pixels;

    // The frame before is complete: keep a copy, then clear what it asked to be cleared.
    if (pending_) {
      picture_.frames.push_back(PictureFrame{canvas_, pending_delay_ms_});
      Dispose(pending_rect_, pending_disposal_);
      pending_ = false;
    }
    const FrameControl fc = control_;
    control_ = FrameControl();
    if (fc.disposal == 3) previous_ = canvas_;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif_->SColorMap;
    const int colours = map ? map->ColorCount : 0;
    line_.resize(d.Width);
    for (int row = 0; row < d.Height; ++row) {
      if (DGifGetLine(gif_, line_.data(), d.Width) == GIF_ERROR) return false;  // a frame cut off is not shown
      const int64_t y = int64_t{d.Top} + StoredRowToY(row, d.Height, d.Interlace);
      if (y >= picture_.height) continue;
      uint8_t* out = canvas_.data() + static_cast<size_t>(y) * picture_.width * 4;
      for (int x = 0; x < d.Width; ++x) {
        const int64_t cx = int64_t{d.Left} + x;
        const int index = line_[x];
        if (cx >= picture_.width || index == fc.transparent) continue;
        uint8_t* px = out + cx * 4;
        if (index < colours) {
          const GifColorType& c = map->Colors[index];
          px[0] = c.Blue, px[1] = c.Green, px[2] = c.Red;
        } else {
          px[0] = px[1] = px[2] = 0;  // beyond the colour table: black
        }
        px[3] = 255;
      }
    }
    pending_ = true;
    pending_delay_ms_ = PlayedDelay(fc.delay_ms);
    pending_rect_ = d;
    pending_disposal_ = fc.disposal;
    return true;
  }

  // What the next frame is drawn over: 2 clears this frame's rectangle, 3 restores the
  // canvas as it was before this frame, anything else leaves it.
  void Dispose(const GifImageDesc& d, int disposal) {
    if (disposal == 3) {
      canvas_.swap(previous_);
    } else if (disposal == 2) {
      const int64_t x0 = std::min<int64_t>(d.Left, picture_.width);
      const int64_t x1 = std::min<int64_t>(int64_t{d.Left} + d.Width, picture_.width);
      const int64_t y1 = std::min<int64_t>(int64_t{d.Top} + d.Height, picture_.height);
      for (int64_t y = d.Top; y < y1; ++y)
        std::fill(canvas_.data() + (y * picture_.width + x0) * 4, canvas_.data() + (y * picture_.width + x1) * 4, 0);
    }
  }

  GifFileType* gif_;
  Picture picture_;
  FrameControl control_;
  std::vector<uint8_t> canvas_, previous_;
  std::vector<GifPixelType> line_;
  int64_t decoded_pixels_ = 0;
  // The frame last drawn, not yet copied out of the canvas.
  bool pending_ = false;
  int pending_delay_ms_ = 0;
  GifImageDesc pending_rect_{};  // its colour map pointer is not used
  int pending_disposal_ = 0;
};

}  // namespace

Picture DecodeGif(const uint8_t* data, size_t size) {
  if (!data || size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
    return Picture();
  GifInput input{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, ReadFn, &error);
  if (!gif) return Picture();
  GifCloser closer{gif};
  Composer composer(gif);
  composer.ReadAll();
  Picture& picture = composer.picture();
  if (picture.empty()) return Picture();
  detail::NoteAlpha(picture);
  return std::move(picture);
}

}  // namespace zanvo
