/*
 * Writes an animated GIF through giflib, one frame per Add. Each frame is turned into packed
 * colours and held back until its successor arrives or Finish is called, because its rectangle and
 * disposal depend on which of its pixels the successor turns transparent. Writing bounds what
 * differs from `shown`, a model of what a decoder displays, and quantises that rectangle into a
 * local palette, with unchanged pixels written transparent. It then updates the model. giflib's
 * output collects in blocks that Finish moves to the caller, and a failure latches so that later
 * calls fail.
 */
#include "gif_encode.h"

#include <gif_lib.h>

#include <algorithm>
#include <new>
#include <string>

#include "palette.h"

namespace zanvo {

namespace {

using gifenc::Colour;
using gifenc::NearestColour;
using gifenc::Pack;

// A pixel as the encoder compares them: packed RGB, or this for a transparent one.
constexpr uint32_t kTransparent = 0xFFFFFFFFu;
constexpr int kKeep = -1;  // a pixel of the rectangle written transparent

// Alpha below 128 makes a pixel transparent, so 127 is dropped and 128 keeps its colour; the pixel
// count is out's size.
void Targets(const uint8_t* bgra, std::vector<uint32_t>& out) {
  for (size_t i = 0; i < out.size(); ++i, bgra += 4)
    out[i] = bgra[3] < 128 ? kTransparent : Pack(bgra[2], bgra[1], bgra[0]);
}

// Add grows the rectangle to take in a point, and an empty one becomes that point alone: adding
// (3, 4) to an empty rectangle gives {3, 4, 4, 5}, then adding (1, 6) gives {1, 4, 4, 7}.
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool empty() const { return right <= left || bottom <= top; }
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  void Add(int x, int y) {
    if (empty()) {
      *this = Rect{x, y, x + 1, y + 1};
      return;
    }
    left = std::min(left, x), top = std::min(top, y);
    right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
  }
  void Add(const Rect& r) {
    if (r.empty()) return;
    Add(r.left, r.top);
    Add(r.right - 1, r.bottom - 1);
  }
};

// The pixels where `differs(p)` holds for their index p, as one bounding rectangle.
template <typename Pred>
Rect Bound(int width, int height, Pred differs) {
  Rect r;
  for (int y = 0; y < height; ++y) {
    const size_t row = static_cast<size_t>(y) * width;
    int x0 = 0;
    while (x0 < width && !differs(row + x0)) ++x0;
    if (x0 == width) continue;
    // The scan from the right needs no bound, because a differing pixel was found at x0, so it
    // stops there at the latest. Only each row's first and last differing pixels widen the
    // rectangle.
    int x1 = width - 1;
    while (!differs(row + x1)) --x1;
    r.Add(x0, y);
    r.Add(x1, y);
  }
  return r;
}

// The bytes so far in blocks, so growing never copies what is there, and handing them out
// needs room for one block more than the GIF.
struct Output {
  static constexpr size_t kBlock = 64 * 1024;
  std::vector<std::vector<uint8_t>> blocks;
  size_t size = 0;

  void Append(const uint8_t* data, size_t length) {
    while (length > 0) {
      if (blocks.empty() || blocks.back().size() == kBlock) {
        blocks.emplace_back();
        blocks.back().reserve(kBlock);
      }
      std::vector<uint8_t>& last = blocks.back();
      const size_t part = std::min(length, kBlock - last.size());
      last.insert(last.end(), data, data + part);
      data += part, length -= part, size += part;
    }
  }

  // Moves the bytes into `out` (a vector or a string of bytes), freeing the blocks as it goes.
  template <typename Bytes>
  void MoveTo(Bytes& out) {
    out.clear();
    out.reserve(size);
    for (std::vector<uint8_t>& b : blocks) {
      out.insert(out.end(), b.begin(), b.end());
      b = {};
    }
    blocks.clear();
    size = 0;
  }
};

// giflib's output callback, where UserData is the Output given to EGifOpen and returning the
// length tells giflib that all bytes were taken.
int WriteOut(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Output*>(gif->UserData);
  try {
    out->Append(data, static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return 0;  // giflib reports a write error
  }
  return length;
}

// One frame's pixels as palette indices.
struct IndexedFrame {
  std::vector<Colour> palette;
  // -1 when there is none; otherwise the index one past the last palette colour.
  int transparent = -1;
  std::vector<GifPixelType> index;  // the rectangle's pixels, rows top-down
};

class FrameQuantiser {
 public:
  FrameQuantiser(const std::vector<uint32_t>& target, const std::vector<uint32_t>& shown, int width, const Rect& rect,
                 bool dither)
      : target_(target), shown_(shown), width_(width), rect_(rect), dither_(dither) {}

  // The first pass collects the distinct colours of the pixels that are not kept and stops asking
  // once the table refuses one. When they fit in the room left after one index is set aside for
  // transparency, they become the palette and map exactly. Otherwise a histogram of those pixels
  // is asked for a palette of that many colours, mapped by nearest colour, dithered or plain.
  IndexedFrame Run() {
    IndexedFrame out;
    gifenc::ColourTable table;
    bool many = false, any_keep = false;
    for (int y = rect_.top; y < rect_.bottom; ++y)
      for (int x = rect_.left; x < rect_.right; ++x) {
        const size_t p = At(x, y);
        if (Keep(p))
          any_keep = true;
        else if (!many && table.Add(target_[p]) < 0)
          many = true;
      }
    const int room = any_keep ? 255 : 256;
    const bool exact = !many && static_cast<int>(table.colours().size()) <= room;
    if (exact) {
      out.palette = table.colours();
    } else {
      gifenc::ColourHistogram histogram;
      for (int y = rect_.top; y < rect_.bottom; ++y)
        for (int x = rect_.left; x < rect_.right; ++x)
          if (!Keep(At(x, y))) histogram.Add(target_[At(x, y)]);
      out.palette = histogram.Palette(room);
    }
    if (any_keep) out.transparent = static_cast<int>(out.palette.size());
    out.index.assign(static_cast<size_t>(rect_.width()) * rect_.height(), 0);
    // With no colours, every pixel is written as the transparent index.
    if (out.palette.empty()) {
      std::fill(out.index.begin(), out.index.end(), static_cast<GifPixelType>(out.transparent));
      return out;
    }
    if (exact) {
      MapExact(out, table);
      return out;
    }
    NearestColour nearest(out.palette);
    if (dither_)
      MapDiffused(out, nearest);
    else
      MapPlain(out, nearest);
    return out;
  }

 private:
  size_t At(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }
  // Unchanged from what is shown, or transparent (shown is then transparent too).
  bool Keep(size_t p) const { return target_[p] == shown_[p] || target_[p] == kTransparent; }
  GifPixelType& Out(IndexedFrame& f, int x, int y) const {
    return f.index[static_cast<size_t>(y - rect_.top) * rect_.width() + (x - rect_.left)];
  }

  // `index(colour)` for each pixel that is not kept, asked once for each run of a colour.
  template <typename Index>
  void Map(IndexedFrame& f, Index index) {
    // The lookup is cached for runs of one colour, across rows too. Starting from kTransparent
    // forces the first lookup, since a pixel reaching the lookup is never transparent: Keep takes
    // those.
    uint32_t last = kTransparent;
    int last_index = 0;
    for (int y = rect_.top; y < rect_.bottom; ++y) {
      GifPixelType* out = &Out(f, rect_.left, y);
      for (int x = rect_.left; x < rect_.right; ++x, ++out) {
        const size_t p = At(x, y);
        if (Keep(p)) {
          *out = static_cast<GifPixelType>(f.transparent);
          continue;
        }
        const uint32_t c = target_[p];
        if (c != last) last = c, last_index = index(c);
        *out = static_cast<GifPixelType>(last_index);
      }
    }
  }

  void MapExact(IndexedFrame& f, const gifenc::ColourTable& table) {
    Map(f, [&table](uint32_t c) { return table.IndexOf(c); });
  }

  void MapPlain(IndexedFrame& f, NearestColour& nearest) {
    Map(f, [&nearest](uint32_t c) {
      const Colour k = gifenc::Unpack(c);
      return nearest.Find(k.r, k.g, k.b);
    });
  }

  // Floyd-Steinberg, rows scanned in alternate directions; errors kept in sixteenths.
  void MapDiffused(IndexedFrame& f, NearestColour& nearest) {
    // Error rows hold w + 2 slots of three channels each, with one spare slot at each side for
    // what an edge pixel pushes outward, so rx + 1 ± 1 stays within 0..w + 1.
    const int w = rect_.width();
    std::vector<int> here(static_cast<size_t>(w + 2) * 3), below(here.size());
    for (int y = rect_.top; y < rect_.bottom; ++y) {
      const bool forward = ((y - rect_.top) & 1) == 0;
      const int step = forward ? 1 : -1;
      for (int i = 0; i < w; ++i) {
        const int rx = forward ? i : w - 1 - i;
        const int x = rect_.left + rx;
        const size_t p = At(x, y);
        // A kept pixel takes no error and passes none on, and what was carried to its slot is
        // dropped.
        if (Keep(p)) {
          Out(f, x, y) = static_cast<GifPixelType>(f.transparent);
          continue;
        }
        const Colour k = gifenc::Unpack(target_[p]);
        int* e = &here[static_cast<size_t>(rx + 1) * 3];
        // The accumulated error is in sixteenths, and dividing truncates toward zero. The wanted
        // colour is clamped to a channel's range.
        const int want[3] = {std::clamp(k.r + e[0] / 16, 0, 255), std::clamp(k.g + e[1] / 16, 0, 255),
                             std::clamp(k.b + e[2] / 16, 0, 255)};
        const int index = nearest.Find(want[0], want[1], want[2]);
        Out(f, x, y) = static_cast<GifPixelType>(index);
        const Colour got = f.palette[index];
        // Error is spread 7 ahead, 3 below behind, 5 below and 1 below ahead, sixteen parts in
        // all. For example, red wanted at 200 and found at 192 adds 56 ahead, which on its own is
        // read back as 3.
        const int error[3] = {want[0] - got.r, want[1] - got.g, want[2] - got.b};
        for (int c = 0; c < 3; ++c) {
          here[static_cast<size_t>(rx + 1 + step) * 3 + c] += error[c] * 7;
          below[static_cast<size_t>(rx + 1 - step) * 3 + c] += error[c] * 3;
          below[static_cast<size_t>(rx + 1) * 3 + c] += error[c] * 5;
          below[static_cast<size_t>(rx + 1 + step) * 3 + c] += error[c];
        }
      }
      here.swap(below);
      std::fill(below.begin(), below.end(), 0);
    }
  }

  const std::vector<uint32_t>& target_;
  const std::vector<uint32_t>& shown_;
  int width_;
  Rect rect_;
  bool dither_;
};

class GifWriter {
 public:
  // The screen has no global colour map, so each frame carries its own. A loop count of 1 writes
  // no loop block and 0 loops forever; n repeats n - 1 times, capped at 65535, so 3 writes 2.
  bool Open(int width, int height, int loop_count) {
    int error = 0;
    gif_ = EGifOpen(&out_, WriteOut, &error);
    if (!gif_) return false;
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) return false;
    return loop_count == 1 || PutLoop(loop_count == 0 ? 0 : std::min(loop_count - 1, 65535));
  }

  bool PutFrame(const Rect& rect, int disposal, int delay_ms, const IndexedFrame& frame) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = disposal;
    gcb.UserInputFlag = false;
    // The delay is rounded to hundredths of a second: 95 ms gives 10 and 94 ms gives 9.
    gcb.DelayTime = std::clamp((delay_ms + 5) / 10, 0, 65535);
    gcb.TransparentColor = frame.transparent >= 0 ? frame.transparent : NO_TRANSPARENT_COLOR;
    GifByteType control[4];
    const size_t control_size = EGifGCBToExtension(&gcb, control);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(control_size), control) == GIF_ERROR)
      return false;

    const int entries = static_cast<int>(frame.palette.size()) + (frame.transparent >= 0 ? 1 : 0);
    // The map size is a power of two of at least 2 that holds the colours and the transparent
    // index, so 5 entries give 8. Unused slots, the transparent one among them, stay black.
    int bits = 1;
    while ((1 << bits) < entries) ++bits;
    std::vector<GifColorType> colours(size_t{1} << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < frame.palette.size(); ++i)
      colours[i] = GifColorType{frame.palette[i].r, frame.palette[i].g, frame.palette[i].b};
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    if (!map) return false;
    const bool described =
        EGifPutImageDesc(gif_, rect.left, rect.top, rect.width(), rect.height(), false, map) != GIF_ERROR;
    GifFreeMapObject(map);  // the image descriptor keeps a copy
    if (!described) return false;
    std::vector<GifPixelType> row(static_cast<size_t>(rect.width()));
    for (int y = 0; y < rect.height(); ++y) {
      std::copy_n(frame.index.begin() + static_cast<ptrdiff_t>(y) * rect.width(), rect.width(), row.begin());
      if (EGifPutLine(gif_, row.data(), rect.width()) == GIF_ERROR) return false;
    }
    return true;
  }

  // Writes the trailer and moves the bytes into `out`; false when anything failed.
  template <typename Bytes>
  bool Finish(Bytes& out) {
    int error = 0;
    // gif_ is cleared whatever the result, so the destructor does not close it again, and the
    // bytes are moved out only on success.
    const bool closed = EGifCloseFile(gif_, &error) != GIF_ERROR;
    gif_ = nullptr;
    if (closed) out_.MoveTo(out);
    return closed;
  }

  // Closes a writer that was never finished, as after a failed frame or an abandoned encoder.
  ~GifWriter() {
    int error = 0;
    if (gif_) EGifCloseFile(gif_, &error);
  }

 private:
  // NETSCAPE2.0: how many times the animation repeats after the first play, 0 forever.
  bool PutLoop(int repeats) {
    static const GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    GifByteType count[3] = {1, static_cast<GifByteType>(repeats & 255), static_cast<GifByteType>(repeats >> 8)};
    return EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
           EGifPutExtensionBlock(gif_, sizeof kName, kName) != GIF_ERROR &&
           EGifPutExtensionBlock(gif_, sizeof count, count) != GIF_ERROR && EGifPutExtensionTrailer(gif_) != GIF_ERROR;
  }

  GifFileType* gif_ = nullptr;
  Output out_;
};

// The pixel count is taken in 64 bits, so the product cannot overflow int before the comparison.
bool Fits(int width, int height) {
  return width >= 1 && height >= 1 && width <= kMaxGifSide && height <= kMaxGifSide &&
         int64_t{width} * height <= kMaxGifPixels;
}

}  // namespace

// Holds one encoding: the latest frame waits in `waiting` until the next one shows what its
// disposal must clear.
struct GifEncoder::State {
  int width = 0, height = 0;
  GifEncodeOptions options;
  GifWriter writer;
  // What the decoder shows before the waiting frame: nothing at first.
  std::vector<uint32_t> shown;
  std::vector<uint32_t> waiting;
  int waiting_delay = 0;
  bool has_waiting = false;
  int written = 0;
  bool failed = false;

  // Writes the waiting frame; `cleared` holds what its successor makes transparent.
  bool Write(const Rect& cleared) {
    Rect rect = Bound(width, height, [this](size_t p) { return shown[p] != waiting[p]; });
    // A transparent pixel cannot cover an opaque one: what the next frame clears, this
    // frame's disposal clears, so it must lie inside this frame's rectangle.
    rect.Add(cleared);
    if (rect.empty()) rect = Rect{0, 0, 1, 1};  // nothing changed: one pixel kept as it is
    // Background disposal is chosen only when the successor clears something; otherwise the frame
    // stays as the base for the next.
    const int disposal = cleared.empty() ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND;
    {
      const IndexedFrame indexed = FrameQuantiser(waiting, shown, width, rect, options.dither).Run();
      if (!writer.PutFrame(rect, disposal, waiting_delay, indexed)) return false;
    }
    // After the swap `shown` holds this frame, and `waiting` holds the old model, which the next
    // Add overwrites. Background disposal is modelled by marking the rectangle transparent.
    shown.swap(waiting);
    if (disposal == DISPOSE_BACKGROUND)
      for (int y = rect.top; y < rect.bottom; ++y)
        std::fill_n(shown.begin() + static_cast<ptrdiff_t>(y) * width + rect.left, rect.width(), kTransparent);
    ++written;
    return true;
  }

  template <typename Bytes>
  bool Finish(Bytes& out);

  // `cleared` is every pixel the waiting frame shows that the new frame turns transparent, by the
  // same below-128 rule as Targets. The waiting frame must be written before Targets overwrites
  // it, and the first Add only stores its frame.
  bool Add(const uint8_t* bgra, int delay_ms) {
    if (has_waiting) {
      const Rect cleared =
          Bound(width, height, [&](size_t p) { return waiting[p] != kTransparent && bgra[p * 4 + 3] < 128; });
      if (!Write(cleared)) return false;
    }
    Targets(bgra, waiting);  // the buffer the shown frame left
    waiting_delay = delay_ms;
    has_waiting = true;
    return true;
  }
};

GifEncoder::GifEncoder() = default;
GifEncoder::~GifEncoder() = default;

// Any earlier encoding is dropped first, so a failed Begin leaves none and later calls fail. The
// state is kept only once the writer has opened; otherwise its destructor closes the writer.
bool GifEncoder::Begin(int width, int height, const GifEncodeOptions& options) {
  state_.reset();
  if (!Fits(width, height)) return false;
  try {
    auto s = std::make_unique<State>();
    s->width = width, s->height = height, s->options = options;
    const size_t pixels = static_cast<size_t>(width) * height;
    s->shown.assign(pixels, kTransparent);
    s->waiting.resize(pixels);
    if (!s->writer.Open(width, height, options.loop_count)) return false;
    state_ = std::move(s);
    return true;
  } catch (const std::bad_alloc&) { return false; }
}

// A null frame or a refused allocation counts as a failure, and `failed` then stays set, so every
// later Add and Finish fails.
bool GifEncoder::Add(const uint8_t* bgra, int delay_ms) {
  if (!state_ || state_->failed) return false;
  bool added = false;
  try {
    added = bgra && state_->Add(bgra, delay_ms);
  } catch (const std::bad_alloc&) {}
  state_->failed = !added;
  return added;
}

int GifEncoder::written() const { return state_ ? state_->written : 0; }

// The last frame is written with nothing cleared after it, so it keeps its pixels, and the pixel
// buffers are freed before the bytes move out. Without any added frame, nothing is written.
template <typename Bytes>
bool GifEncoder::State::Finish(Bytes& out) {
  if (failed || !has_waiting) return false;
  try {
    if (!Write(Rect{})) return false;
    shown = {}, waiting = {};
    return writer.Finish(out);
  } catch (const std::bad_alloc&) { return false; }
}

// The state is moved out first, so after Finish the encoder is empty whatever the result and needs
// a new Begin.
std::vector<uint8_t> GifEncoder::Finish() {
  std::vector<uint8_t> out;
  std::unique_ptr<State> s = std::move(state_);
  if (!s || !s->Finish(out)) return {};
  return out;
}

bool GifEncoder::Finish(std::string& out) {
  std::unique_ptr<State> s = std::move(state_);
  if (s && s->Finish(out)) return true;
  out.clear();
  return false;
}

// Every frame is checked before encoding starts. Add writes the previous frame, so after adding
// frame k, k frames are in the file, and progress(k, count) reports them. progress(count, count)
// follows Finish, and a false return from any progress call gives nothing.
std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<GifSourceFrame>& frames,
                               const GifEncodeOptions& options, const GifProgress& progress) {
  if (frames.empty()) return {};
  for (const GifSourceFrame& f : frames)
    if (!f.bgra) return {};
  GifEncoder encoder;
  if (!encoder.Begin(width, height, options)) return {};
  const int count = static_cast<int>(frames.size());
  for (int k = 0; k < count; ++k) {
    if (!encoder.Add(frames[k].bgra, frames[k].delay_ms)) return {};
    if (k > 0 && progress && !progress(k, count)) return {};
  }
  std::vector<uint8_t> gif = encoder.Finish();
  if (!gif.empty() && progress && !progress(count, count)) return {};
  return gif;
}

}  // namespace zanvo
