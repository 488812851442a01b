// GIF through giflib's record-by-record reader. Each frame is composed onto a canvas of
// the logical screen size: DecodeGif keeps every frame, an animation only the one it
// shows. Rows are decoded one at a time straight onto the canvas: the memory needed is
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

// Composes the frames one after the other onto one canvas of the logical screen size.
// Frames are checked before anything of them is drawn: a frame that fails those checks
// ends the animation with the canvas still showing the frame before.
class Composer {
 public:
  // keep_all: the frames are all kept (DecodeGif), so their memory is budgeted too.
  Composer(const uint8_t* data, size_t size, bool keep_all) : input_{data, size, 0}, keep_all_(keep_all) {}
  ~Composer() { Close(); }

  // From the beginning of the file: the first frame composed, or false for no picture.
  bool Start() {
    Close();
    input_.pos = 0;
    int error = 0;
    gif_ = DGifOpen(&input_, ReadFn, &error);
    if (!gif_) return false;
    frames_ = 0;
    decoded_pixels_ = 0;
    control_ = FrameControl();
    at_image_ = false;
    if (!canvas_.empty()) std::fill(canvas_.begin(), canvas_.end(), 0);
    return Advance();
  }

  // The next frame composed; false at the end of the file, at a frame cut off or damaged
  // (the canvas may then hold part of it), or beyond the budgets.
  bool Advance() {
    if (!gif_ || !ToNextImage()) return false;
    at_image_ = false;
    if (!ReadImage()) return false;
    ++frames_;
    return true;
  }

  // Whether another image follows: the extensions before it are read, nothing of it.
  bool MoreFollow() { return gif_ && ToNextImage(); }

  int width() const { return width_; }
  int height() const { return height_; }
  int delay_ms() const { return delay_ms_; }
  int frames() const { return frames_; }  // composed since Start
  int repeats() const { return repeats_; }
  std::vector<uint8_t>& canvas() { return canvas_; }

 private:
  void Close() {
    if (!gif_) return;
    int error = 0;
    DGifCloseFile(gif_, &error);
    gif_ = nullptr;
  }

  bool ToNextImage() {
    while (!at_image_) {
      GifRecordType type;
      if (DGifGetRecordType(gif_, &type) == GIF_ERROR) return false;
      if (type == IMAGE_DESC_RECORD_TYPE) {
        at_image_ = true;
      } else if (type != EXTENSION_RECORD_TYPE || !ReadExtension()) {
        return false;  // the trailer, or a record that makes no sense
      }
    }
    return true;
  }

  bool ReadExtension() {
    int code = 0;
    GifByteType* ext = nullptr;
    if (DGifGetExtension(gif_, &code, &ext) == GIF_ERROR) return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && ext) control_ = ReadControl(ext);
    const bool loop_block =
        code == APPLICATION_EXT_FUNC_CODE && ext && ext[0] == 11 && std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0;
    for (bool first = true; ext; first = false) {
      if (DGifGetExtensionNext(gif_, &ext) == GIF_ERROR) return false;
      // Its first sub-block: 1, then the number of repeats after the first play.
      if (loop_block && first && ext && ext[0] >= 3 && ext[1] == 1) repeats_ = ext[2] | ext[3] << 8;
    }
    return true;
  }

  bool StartCanvas(const GifImageDesc& d) {
    int64_t w = gif_->SWidth, h = gif_->SHeight;
    // A logical screen of zero size takes the first image's extent.
    if (w == 0 || h == 0) w = int64_t{d.Left} + d.Width, h = int64_t{d.Top} + d.Height;
    if (!detail::SizeAllowed(w, h)) return false;
    width_ = static_cast<int>(w);
    height_ = static_cast<int>(h);
    canvas_.assign(static_cast<size_t>(w) * h * 4, 0);  // transparent
    return true;
  }

  bool ReadImage() {
    if (DGifGetImageDesc(gif_) == GIF_ERROR) return false;
    const GifImageDesc& d = gif_->Image;
    if (frames_ == 0 && !StartCanvas(d)) return false;
    const int64_t canvas_pixels = int64_t{width_} * height_;
    const int64_t rect_pixels = int64_t{d.Width} * d.Height;
    if (!detail::SizeAllowed(d.Width, d.Height)) return false;
    // Over budget: the animation ends with the frames it has. Played frame by frame, the
    // frames are not kept: only their number counts.
    if (frames_ >= kMaxAnimationFrames) return false;
    if (keep_all_ && ((int64_t{frames_} + 1) * canvas_pixels > kMaxAnimationPixels ||
                      decoded_pixels_ + rect_pixels > kMaxAnimationPixels))
      return false;
    decoded_pixels_ += rect_pixels;

    // The frame before is complete and shown: clear what it asked to be cleared.
    if (frames_ > 0) Dispose(shown_rect_, shown_disposal_);
    const FrameControl fc = control_;
    control_ = FrameControl();
    if (fc.disposal == 3) previous_ = canvas_;
    // Each index as the BGRA it draws; 0 (transparent black is never drawn) for the
    // transparent index, and black beyond the colour table.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif_->SColorMap;
    const int colours = map ? map->ColorCount : 0;
    uint32_t bgra[256];
    for (int i = 0; i < 256; ++i) {
      const GifColorType c = i < colours ? map->Colors[i] : GifColorType{0, 0, 0};
      bgra[i] = i == fc.transparent ? 0 : 0xFF000000u | c.Red << 16 | c.Green << 8 | c.Blue;
    }
    line_.resize(d.Width);
    // The columns of the frame that lie on the canvas.
    const int x_end = static_cast<int>(std::clamp<int64_t>(int64_t{width_} - d.Left, 0, d.Width));
    for (int row = 0; row < d.Height; ++row) {
      if (DGifGetLine(gif_, line_.data(), d.Width) == GIF_ERROR) return false;  // a frame cut off is not shown
      const int64_t y = int64_t{d.Top} + StoredRowToY(row, d.Height, d.Interlace);
      if (y >= height_ || x_end == 0) continue;
      uint8_t* out = canvas_.data() + (static_cast<size_t>(y) * width_ + d.Left) * 4;
      for (int x = 0; x < x_end; ++x) {
        const uint32_t c = bgra[line_[x]];
        if (c) std::memcpy(out + x * 4, &c, 4);  // little-endian: B, G, R, A
      }
    }
    delay_ms_ = PlayedDelay(fc.delay_ms);
    shown_rect_ = d;
    shown_disposal_ = fc.disposal;
    return true;
  }

  // What the next frame is drawn over: 2 clears this frame's rectangle, 3 restores the
  // canvas as it was before this frame, anything else leaves it.
  void Dispose(const GifImageDesc& d, int disposal) {
    if (disposal == 3) {
      canvas_.swap(previous_);
    } else if (disposal == 2) {
      const int64_t x0 = std::min<int64_t>(d.Left, width_);
      const int64_t x1 = std::min<int64_t>(int64_t{d.Left} + d.Width, width_);
      const int64_t y1 = std::min<int64_t>(int64_t{d.Top} + d.Height, height_);
      for (int64_t y = d.Top; y < y1; ++y)
        std::fill(canvas_.data() + (y * width_ + x0) * 4, canvas_.data() + (y * width_ + x1) * 4, 0);
    }
  }

  GifInput input_;
  bool keep_all_;
  GifFileType* gif_ = nullptr;
  bool at_image_ = false;  // an image record's type has been read, its descriptor not yet
  int width_ = 0, height_ = 0;
  int frames_ = 0;
  FrameControl control_;
  std::vector<uint8_t> canvas_, previous_;
  std::vector<GifPixelType> line_;
  int64_t decoded_pixels_ = 0;
  int repeats_ = -1;  // from the loop block read last; -1 without one
  // The frame on the canvas.
  int delay_ms_ = 0;
  GifImageDesc shown_rect_{};  // its colour map pointer is not used
  int shown_disposal_ = 0;
};

}  // namespace

Picture DecodeGif(const uint8_t* data, size_t size) {
  if (!detail::IsGif(data, size)) return Picture();
  Composer composer(data, size, true);
  if (!composer.Start()) return Picture();
  Picture picture;
  picture.width = composer.width();
  picture.height = composer.height();
  // Each frame is copied before the next is drawn over it; the last one moves, so a still
  // GIF costs one canvas, not two.
  for (bool more = true; more;) {
    const int delay = composer.delay_ms();
    if (!composer.MoreFollow()) {
      picture.frames.push_back(PictureFrame{std::move(composer.canvas()), delay});
      break;
    }
    picture.frames.push_back(PictureFrame{composer.canvas(), delay});
    more = composer.Advance();
  }
  detail::NoteAlpha(picture);
  return picture;
}

struct GifAnimation::Composition : Composer {
  using Composer::Composer;
};

std::unique_ptr<GifAnimation> GifAnimation::Open(const uint8_t* data, size_t size) {
  if (!detail::IsGif(data, size)) return nullptr;
  std::unique_ptr<GifAnimation> a(new GifAnimation);
  a->composer_ = std::make_unique<Composition>(data, size, false);
  if (!a->composer_->Start()) return nullptr;
  a->single_ = !a->composer_->MoreFollow();
  return a;
}

GifAnimation::GifAnimation() = default;
GifAnimation::~GifAnimation() = default;

int GifAnimation::width() const { return composer_->width(); }
int GifAnimation::height() const { return composer_->height(); }
int GifAnimation::delay_ms() const { return composer_->delay_ms(); }
const std::vector<uint8_t>& GifAnimation::frame() const { return composer_->canvas(); }

int GifAnimation::loop_count() const {
  const int repeats = composer_->repeats();
  if (repeats < 0) return 1;
  return repeats == 0 ? 0 : repeats + 1;
}

bool GifAnimation::Next() {
  if (single_) return false;
  if (composer_->Advance()) {
    index_ = composer_->frames() - 1;
    return true;
  }
  // The end, or a frame that cannot be shown: from the first frame again.
  if (composer_->frames() <= 1 || !composer_->Start()) {
    single_ = true;  // only one frame could be composed: nothing changes
    composer_->Start();
    index_ = 0;
    return false;
  }
  index_ = 0;
  return true;
}

}  // namespace zanvo
