// PictureBox: a picture area drawn by the runtime. The picture property keeps the exact
// bytes written; what they show is decided by the decoders, from the bytes alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "decode.h"
#include "kinds.h"
#include "picture_player.h"

namespace zanvo {
namespace {

// The shown frame drawn into the box's pixels: what the box shows of the picture, so that
// painting is one blit however often the box repaints (a caption dragged over the canvas
// repaints it on every mouse move).
struct View {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  uint8_t* bits = nullptr;  // top-down BGRA rows of the bitmap
  int width = 0, height = 0;
  RECT at{};  // where it goes in the client area

  void Drop() {
    if (dc) {
      SelectObject(dc, oldBitmap);
      DeleteDC(dc);
    }
    if (bitmap) DeleteObject(bitmap);
    *this = View();
  }
};

// Where the whole picture lies while framed, in the box's pixels.
struct Framing {
  double left = 0, top = 0, width = 0, height = 0;
  bool empty() const { return !(width > 0 && height > 0); }
  friend bool operator==(const Framing&, const Framing&) = default;
};

constexpr double kMinZoom = 1.0 / 64, kMaxZoom = 8;

struct PictureState : KindState {
  Bytes picture;  // exactly as written
  // What the box shows of it, for `placedFor` and `placedFrame`; placed anew from the bytes
  // (or the animation's frame) when the box's size, the display mode or the frame changes,
  // or the background under transparent pixels.
  PlacedPicture placed;
  bool placedValid = false;
  BoxView placedFor;
  int placedFrame = 0;
  // The picture's placement: where in the box the placed pixels go (past its edges where
  // the box cuts the picture). The display mode sets it when placing; painting and
  // composing read only this.
  RECT placement{};
  int displayMode = 0;
  bool animate = true;
  int frame = 0;
  // The picture's own size, once a placement has read it.
  int naturalWidth = 0, naturalHeight = 0;
  Framing framing;
  bool fitPending = false;  // a new picture framed: centred and fitted once its size is known
  int unframedMode = 2;     // the mode framing started from
  SIZE size{};              // the box's, to keep the framing around its centre
  Framing viewFraming;      // what the view was drawn for
  // A gesture shows its step at once from what was placed before, and places what the
  // step needs when the queue comes to it: a wheel's turns or a drag's moves do not wait
  // for the decoder one by one.
  bool placeLater = false;
  bool roughStep = false;  // shown from what was placed; more is to be placed
  struct Drag {
    bool on = false, moved = false;
    POINT from{};
    Framing start;
  } drag;
  std::unique_ptr<PicturePlayer> player;
  // An animation whose first frame is shown; its drawing thread starts once that is painted.
  std::unique_ptr<GifAnimation> starting;
  View view;
  Colour background = kDefaultColour;
  HBRUSH brush = nullptr;
  Colour brushColour{};
  ~PictureState() override {
    player.reset();
    starting.reset();
    view.Drop();
    if (brush) DeleteObject(brush);
  }
};

bool DeepScreen() {
  HDC screen = GetDC(nullptr);
  int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  return bits > 16;
}

BITMAPINFO TopDownInfo(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

bool MakeViewBitmap(View& v, int width, int height) {
  if (v.bitmap && v.width == width && v.height == height) return true;
  v.Drop();
  BITMAPINFO bi = TopDownInfo(width, height);
  void* bits = nullptr;
  v.bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  v.bits = static_cast<uint8_t*>(bits);
  v.dc = v.bitmap ? CreateCompatibleDC(nullptr) : nullptr;
  if (!v.dc) {
    v.Drop();
    return false;
  }
  v.oldBitmap = SelectObject(v.dc, v.bitmap);
  v.width = width;
  v.height = height;
  return true;
}

// Whether what was placed still holds: the background matters only under transparency.
bool PlacedFor(const PictureState& s, const BoxView& box) {
  if (!s.placedValid || s.placedFrame != s.frame) return false;
  BoxView was = s.placedFor;
  if (!s.placed.blended) was.background = box.background;
  return was == box;
}

// Where a display mode puts placed pixels: mode 0 placed only the part inside the box, at
// natural size, from the corner.
RECT PlacementByMode(const PlacedPicture& p, int mode) {
  const PictureRect r = mode == 0 ? PictureRect{0, 0, p.width, p.height} : p.placed;
  return RECT{r.left, r.top, r.left + r.width, r.top + r.height};
}

PlacedPicture PlaceFor(PictureState& s, const BoxView& box) {
  if (s.player) return s.player->Place(box);
  if (s.starting) {
    const GifAnimation& a = *s.starting;
    PlacedPicture p = PlaceFrame(a.frame().data(), a.width(), a.height(), true, box);
    if (a.still()) s.starting.reset();  // placed again from the bytes when the box changes
    return p;
  }
  if (!s.picture.empty()) return PlacePictureData(s.picture.data(), s.picture.size(), box);
  return PlacedPicture();
}

void NotePlaced(PictureState& s, const BoxView& box) {
  s.placedValid = true;
  s.placedFor = box;
  s.placedFrame = s.frame;
  if (s.placed.natural_width > 0) {
    s.naturalWidth = s.placed.natural_width;
    s.naturalHeight = s.placed.natural_height;
  }
}

RECT RoundedRect(const Framing& f) {
  auto at = [](double v) { return static_cast<LONG>(std::lround(std::clamp(v, -1e9, 1e9))); };
  return RECT{at(f.left), at(f.top), at(f.left + f.width), at(f.top + f.height)};
}

Framing FramingOf(const PictureRect& r) {
  return Framing{double(r.left), double(r.top), double(r.width), double(r.height)};
}

// The picture's size, placing it once by `mode` when no placement has read it yet.
bool KnowSize(const RECT& client, PictureState& s, int mode) {
  if (s.naturalWidth > 0) return true;
  const BoxView box{
      std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1), mode, ToColorRef(s.background), {}};
  s.view.at = RECT{};
  s.placed = PlaceFor(s, box);
  NotePlaced(s, box);
  if (mode != kFramedMode) s.placement = PlacementByMode(s.placed, mode);
  return s.naturalWidth > 0;
}

// A new picture framed starts where the centred mode would show it.
void FitPending(const RECT& client, PictureState& s) {
  if (!s.fitPending || !KnowSize(client, s, 2)) return;
  s.fitPending = false;
  s.framing = FramingOf(PlacePicture(client.right, client.bottom, s.naturalWidth, s.naturalHeight, 2));
}

// The part of the picture placed while framed at full size: what the box shows and a
// box's width and height around it, so that a drag or a zoom mostly draws from pixels
// placed already.
PictureRect SourceAround(const RECT& shown, const RECT& client, const Framing& f, int width, int height) {
  const double sx = f.width / width, sy = f.height / height;
  const double margin_x = client.right, margin_y = client.bottom;
  const double x0 = std::floor((shown.left - margin_x - f.left) / sx),
               x1 = std::ceil((shown.right + margin_x - f.left) / sx);
  const double y0 = std::floor((shown.top - margin_y - f.top) / sy),
               y1 = std::ceil((shown.bottom + margin_y - f.top) / sy);
  const int left = static_cast<int>(std::clamp(x0, 0.0, double(width))),
            right = static_cast<int>(std::clamp(x1, 0.0, double(width)));
  const int top = static_cast<int>(std::clamp(y0, 0.0, double(height))),
            bottom = static_cast<int>(std::clamp(y1, 0.0, double(height)));
  return PictureRect{left, top, right - left, bottom - top};
}

// What a framing places, the fewer pixels of two: the whole picture shrunk to the
// framing's size (never enlarged), or the part around what is shown at full size, averaged
// down when drawn. Either way the pixels shown follow from the framing alone, not from
// where a part was placed before.
BoxView FramedBox(const RECT& shown, const RECT& client, const PictureState& s) {
  const Framing& f = s.framing;
  const int w = s.naturalWidth, h = s.naturalHeight;
  BoxView whole{0, 0, kFramedMode, ToColorRef(s.background), {0, 0, w, h}};
  whole.width = static_cast<int>(std::clamp<double>(std::round(f.width), 1, w));
  whole.height = static_cast<int>(std::clamp<double>(std::round(f.height), 1, h));
  BoxView part = whole;
  part.source = SourceAround(shown, client, f, w, h);
  part.width = std::max(part.source.width, 1);
  part.height = std::max(part.source.height, 1);
  return double(whole.width) * whole.height <= double(part.width) * part.height ? whole : part;
}

bool FullSize(const BoxView& b) { return b.width == b.source.width && b.height == b.source.height; }

// Whether what was placed serves `box`: the same shrunk picture, or pixels at full size
// holding every pixel shown. The background matters only under transparency.
bool PlacedHolds(const PictureState& s, const RECT& shown, const BoxView& box) {
  if (!s.placedValid || s.placedFrame != s.frame || s.placedFor.mode != kFramedMode) return false;
  BoxView had = s.placedFor;
  if (s.placed.blended && had.background != box.background) return false;
  had.background = box.background;
  if (!FullSize(box) || !FullSize(had)) return had == box;
  const Framing& f = s.framing;
  const double sx = f.width / s.naturalWidth, sy = f.height / s.naturalHeight;
  const PictureRect& part = had.source;
  // At the picture's own edges the part ends where the picture does.
  const bool left = part.left == 0 || f.left + part.left * sx <= shown.left;
  const bool top = part.top == 0 || f.top + part.top * sy <= shown.top;
  const bool right = part.left + part.width == s.naturalWidth || f.left + (part.left + part.width) * sx >= shown.right;
  const bool bottom =
      part.top + part.height == s.naturalHeight || f.top + (part.top + part.height) * sy >= shown.bottom;
  return left && top && right && bottom;
}

void PlaceFramed(const RECT& client, PictureState& s) {
  FitPending(client, s);
  if (!KnowSize(client, s, 2)) return;
  const Framing& f = s.framing;
  s.placement = RoundedRect(f);
  RECT shown;
  if (f.empty() || !IntersectRect(&shown, &s.placement, &client)) {
    s.placed = PlacedPicture();
    s.placedValid = false;
    return;
  }
  const BoxView box = FramedBox(shown, client, s);
  if (PlacedHolds(s, shown, box)) return;
  if (s.placeLater && s.placedValid && s.placedFrame == s.frame && s.placedFor.mode == kFramedMode &&
      !s.placed.empty()) {
    s.roughStep = true;
    return;
  }
  s.view.at = RECT{};
  s.placed = PlacedPicture();
  s.placed = PlaceFor(s, box);
  NotePlaced(s, box);
  s.viewFraming = Framing{};  // the view is drawn anew
}

// Places the picture for the box as it is now: decoding only what it shows.
void Place(const RECT& client, PictureState& s) {
  if (s.displayMode == kFramedMode) {
    PlaceFramed(client, s);
    return;
  }
  const BoxView box{client.right, client.bottom, s.displayMode, ToColorRef(s.background), {}};
  if (PlacedFor(s, box)) return;
  // The next frame, or the next picture, usually fills a view of the same size: the
  // bitmap stays and is drawn again.
  s.view.at = RECT{};
  s.placed = PlacedPicture();  // the old pixels go before the new ones come
  s.placed = PlaceFor(s, box);
  NotePlaced(s, box);
  s.placement = PlacementByMode(s.placed, box.mode);
}

// The placed pixels a box pixel takes, with their weights (of 256 per placed pixel).
struct Tap {
  int index;
  uint32_t weight;
};

// For box pixel `x` along one side: where the placed pixels lie is `to(x)`, in placed
// pixels. A box pixel no wider than a placed one takes the one under its centre, so
// enlarged pixels show as blocks; a wider one averages the placed pixels it covers. A
// centre on the edge between two placed pixels (a framing half a pixel off their grid, as
// centring and zooming about the centre leave it) takes the later one on every row and
// column: left to rounding it would take now one, now the other.
template <class To>
void TapsOf(double x, To to, int count, std::vector<Tap>& taps) {
  taps.clear();
  const double from = to(x), until = to(x + 1);
  if (until - from <= 1 + 1e-9) {
    const double i = std::floor(to(x + 0.5) + 1e-6);
    taps.push_back({static_cast<int>(std::clamp(i, 0.0, double(count - 1))), 256});
    return;
  }
  for (double i = std::floor(from); i < until && i < count; ++i) {
    const double part = std::min(until, i + 1) - std::max(from, i);
    const auto weight = static_cast<uint32_t>(std::lround(part * 256));
    if (i >= 0 && weight > 0) taps.push_back({static_cast<int>(i), weight});
  }
  if (taps.empty()) taps.push_back({static_cast<int>(std::clamp(std::floor(from), 0.0, double(count - 1))), 256});
}

// Draws the framed picture: each box pixel from the placed part, by where the framing
// puts it in the picture alone, so a framing shows the same pixels however it was reached.
bool DrawFramedView(View& v, const PlacedPicture& p, const BoxView& box, const Framing& f, int width, int height,
                    const RECT& at) {
  if (!MakeViewBitmap(v, at.right - at.left, at.bottom - at.top)) return false;
  v.at = at;
  const PictureRect& src = box.source;
  // Box pixels to placed pixels along each side, through the picture's own pixels.
  const auto across = [&](double x) { return ((x - f.left) * width / f.width - src.left) * p.width / src.width; };
  const auto down = [&](double y) { return ((y - f.top) * height / f.height - src.top) * p.height / src.height; };
  std::vector<std::vector<Tap>> columns(at.right - at.left);
  for (int x = at.left; x < at.right; ++x) TapsOf(x, across, p.width, columns[x - at.left]);
  std::vector<Tap> rows;
  GdiFlush();
  const uint8_t* pixels = p.pixels.data();
  const bool nearest = std::all_of(columns.begin(), columns.end(), [](const auto& c) { return c.size() == 1; });
  for (int y = at.top; y < at.bottom; ++y) {
    TapsOf(y, down, p.height, rows);
    uint8_t* to = v.bits + static_cast<size_t>(y - at.top) * columns.size() * 4;
    if (nearest && rows.size() == 1) {  // a pixel each: copied (most framings, and every enlarged one)
      const uint32_t* from = reinterpret_cast<const uint32_t*>(pixels) + static_cast<size_t>(rows[0].index) * p.width;
      for (const std::vector<Tap>& column : columns) {
        std::memcpy(to, from + column[0].index, 4);
        to += 4;
      }
      continue;
    }
    for (const std::vector<Tap>& column : columns) {
      uint64_t sum[3] = {}, total = 0;
      for (const Tap& r : rows)
        for (const Tap& c : column) {
          const uint64_t w = uint64_t{r.weight} * c.weight;
          const uint8_t* px = pixels + (static_cast<size_t>(r.index) * p.width + c.index) * 4;
          sum[0] += px[0] * w, sum[1] += px[1] * w, sum[2] += px[2] * w;
          total += w;
        }
      for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>((sum[c] + total / 2) / total);
      to[3] = 255;
      to += 4;
    }
  }
  return true;
}

// Draws placed pixels into `v` for `at`, the part of `placement` inside the box.
bool DrawView(View& v, const PlacedPicture& p, const RECT& placement, const RECT& at) {
  if (!MakeViewBitmap(v, at.right - at.left, at.bottom - at.top)) return false;
  v.at = at;
  const int width = placement.right - placement.left, height = placement.bottom - placement.top;
  if (width == p.width && height == p.height) {
    // Shrunk or cut already: the rows the box shows go straight into the bitmap.
    GdiFlush();
    const int shown = at.right - at.left;
    for (int y = at.top; y < at.bottom; ++y) {
      const uint8_t* from =
          p.pixels.data() + (static_cast<size_t>(y - placement.top) * p.width + (at.left - placement.left)) * 4;
      std::copy(from, from + static_cast<size_t>(shown) * 4, v.bits + static_cast<size_t>(y - at.top) * shown * 4);
    }
    return true;
  }
  // Only a picture smaller than the box is stretched here.
  SetStretchBltMode(v.dc, DeepScreen() ? HALFTONE : COLORONCOLOR);
  SetBrushOrgEx(v.dc, 0, 0, nullptr);
  BITMAPINFO bi = TopDownInfo(p.width, p.height);
  StretchDIBits(v.dc, placement.left - at.left, placement.top - at.top, width, height, 0, 0, p.width, p.height,
                p.pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
  return true;
}

// Brings the view up to date for the box's size, the display mode and the frame shown;
// false when no part of the picture is in the box.
bool UpdateView(const RECT& client, PictureState& s) {
  Place(client, s);
  if (s.placed.empty()) {
    s.view.Drop();
    return false;
  }
  RECT at;
  if (!IntersectRect(&at, &s.placement, &client)) return false;
  if (s.displayMode == kFramedMode) {
    if (s.view.bitmap && EqualRect(&s.view.at, &at) && s.viewFraming == s.framing) return true;
    s.viewFraming = s.framing;
    return DrawFramedView(s.view, s.placed, s.placedFor, s.framing, s.naturalWidth, s.naturalHeight, at);
  }
  if (s.view.bitmap && EqualRect(&s.view.at, &at)) return true;
  return DrawView(s.view, s.placed, s.placement, at);
}

// The view, and the background only where the view does not cover the box, so nothing
// is painted twice (no flicker).
void PaintWith(HDC dc, const RECT& client, const View* view, PictureState& s) {
  int saved = SaveDC(dc);
  if (view) {
    const RECT& at = view->at;
    BitBlt(dc, at.left, at.top, at.right - at.left, at.bottom - at.top, view->dc, 0, 0, SRCCOPY);
    ExcludeClipRect(dc, at.left, at.top, at.right, at.bottom);
  }
  FillRect(dc, &client, BrushFor(s.background, &s.brush, &s.brushColour));
  RestoreDC(dc, saved);
}

void Paint(HWND hwnd, HDC dc, PictureState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  PaintWith(dc, client, UpdateView(client, s) ? &s.view : nullptr, s);
}

bool IsTransparent(HWND h) { return GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TRANSPARENT; }

struct Overlay {
  HWND hwnd;
  RECT part;  // the part over the box, in its own client coordinates
};

struct Overlays {
  HWND box;
  RECT area;  // the box, on the screen
  std::vector<Overlay> found;
};

BOOL CALLBACK FindOverlay(HWND h, LPARAM lp) {
  auto* o = reinterpret_cast<Overlays*>(lp);
  RECT r, part;
  GetWindowRect(h, &r);
  if (h != o->box && IsTransparent(h) && IsWindowVisible(h) && IntersectRect(&part, &r, &o->area)) {
    MapWindowPoints(HWND_DESKTOP, h, reinterpret_cast<POINT*>(&part), 2);
    o->found.push_back({h, part});
  }
  return TRUE;
}

// Only the box's pixels change, so only the box repaints, and the transparent windows
// lying over it (captions) within it: nothing clips them out of the box, so their letters
// must be drawn again after the box has painted. Opaque windows over the box are clipped
// out of it; the parent, which clips its children, has nothing to paint there. Left to the
// message loop, the platform paints transparent windows after those below them.
void Repaint(HWND hwnd, bool now) {
  Overlays o{hwnd, {}, {}};
  GetWindowRect(hwnd, &o.area);
  EnumChildWindows(GetParent(hwnd), FindOverlay, reinterpret_cast<LPARAM>(&o));
  InvalidateRect(hwnd, nullptr, FALSE);
  for (const Overlay& over : o.found) RedrawWindow(over.hwnd, &over.part, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
  if (!now) return;
  UpdateWindow(hwnd);
  // Bottom of the stack first, as the loop would; enumeration goes top first.
  for (auto it = o.found.rbegin(); it != o.found.rend(); ++it) UpdateWindow(it->hwnd);
}

// An animated GIF plays from its bytes: its first frame is composed and shown here, the
// rest by the drawing thread as they fall due. A still one is shown from the frame
// composed here once, then placed from the bytes like any picture.
void OpenAnimation(HWND hwnd, PictureState& s) {
  if (!s.animate) return;
  // A screen too large to allocate is no picture, as the decoders have it.
  try {
    s.starting = GifAnimation::Open(s.picture.data(), s.picture.size());
  } catch (const std::exception&) {}
  // After the first paint, which a write of the picture does at once.
  if (s.starting && !s.starting->still()) PostMessageW(hwnd, kNextFrameMessage, 0, 0);
}

// Shows the kept bytes (what showed before is released already): placed when the box
// paints.
void ShowPicture(HWND hwnd, PictureState& s) {
  s.placed = PlacedPicture();
  s.placedValid = false;
  s.frame = 0;
  s.naturalWidth = s.naturalHeight = 0;
  s.fitPending = s.displayMode == kFramedMode;
  OpenAnimation(hwnd, s);
}

void ShowFrame(Unit& u, PictureState& s) {
  if (s.starting) {
    s.player = PicturePlayer::Start(u.hwnd, kNextFrameMessage, std::move(s.starting));
    return;
  }
  if (!s.player) return;
  s.player->FrameTaken();
  int frame = s.player->Frame();
  if (frame == s.frame) return;
  s.frame = frame;
  Repaint(u.hwnd, false);
}

RECT ClientOf(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

// Framing starts from where the mode shown placed the picture; false without a picture.
bool StartFraming(HWND hwnd, PictureState& s) {
  const RECT client = ClientOf(hwnd);
  if (s.displayMode == kFramedMode) {
    FitPending(client, s);
    return KnowSize(client, s, 2) && !s.framing.empty();
  }
  if (!KnowSize(client, s, s.displayMode)) return false;
  s.framing = FramingOf(PlacePicture(client.right, client.bottom, s.naturalWidth, s.naturalHeight, s.displayMode));
  s.unframedMode = s.displayMode;
  s.displayMode = kFramedMode;
  s.fitPending = false;
  return true;
}

// A size a rounding off a limit is at it.
double AtLimit(double size, int natural) {
  for (double limit : {kMinZoom, kMaxZoom})
    if (std::abs(size - limit * natural) < 1e-9 * natural) return limit * natural;
  return size;
}

// Each side stays within the zoom's limits; one already past them only comes back.
void ZoomBy(PictureState& s, double factor, double x, double y) {
  Framing& f = s.framing;
  const double sx = f.width / s.naturalWidth, sy = f.height / s.naturalHeight;
  if (factor > 1)
    factor = std::max(1.0, std::min({factor, kMaxZoom / sx, kMaxZoom / sy}));
  else
    factor = std::min(1.0, std::max({factor, kMinZoom / sx, kMinZoom / sy}));
  f.left = x - (x - f.left) * factor;
  f.top = y - (y - f.top) * factor;
  f.width = AtLimit(f.width * factor, s.naturalWidth);
  f.height = AtLimit(f.height * factor, s.naturalHeight);
}

// A gesture's step on the screen now, from what was placed.
void ShowStep(HWND hwnd, PictureState& s) {
  s.placeLater = true;
  Repaint(hwnd, true);
  s.placeLater = false;
  if (!s.roughStep) return;
  s.roughStep = false;
  MSG queued;
  if (PeekMessageW(&queued, hwnd, kPlaceFramedMessage, kPlaceFramedMessage, PM_NOREMOVE) ||
      PostMessageW(hwnd, kPlaceFramedMessage, 0, 0))
    return;
  Repaint(hwnd, true);  // no room in the queue: placed now
}

void NoteFramed(Unit& u, int dragged) {
  Event ev;
  ev.x = dragged;
  FireEvent(u, EventId::Framed, ev);
}

void StartDrag(HWND hwnd, PictureState& s, LPARAM lp) {
  s.drag = PictureState::Drag{};
  s.drag.on = true;
  s.drag.from = POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  SetCapture(hwnd);
}

void DragTo(Unit& u, PictureState& s, LPARAM lp) {
  const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  if (!s.drag.moved) {
    // A click that does not move leaves the mode as it was.
    if (at.x == s.drag.from.x && at.y == s.drag.from.y) return;
    if (!StartFraming(u.hwnd, s)) return;
    s.drag.moved = true;
    s.drag.start = s.framing;
    const HWND hwnd = u.hwnd;
    NoteFramed(u, 2);
    if (!IsWindow(hwnd)) return;  // the unit went with its window
  }
  s.framing.left = s.drag.start.left + (at.x - s.drag.from.x);
  s.framing.top = s.drag.start.top + (at.y - s.drag.from.y);
  ShowStep(u.hwnd, s);
}

void EndDrag(Unit& u, PictureState& s) {
  const bool moved = s.drag.moved;
  s.drag = PictureState::Drag{};
  if (GetCapture() == u.hwnd) ReleaseCapture();
  if (moved) NoteFramed(u, 1);
}

// `lp` holds the pointer on the screen, wherever the message was sent.
bool Wheel(Unit& u, PictureState& s, WPARAM wp, LPARAM lp) {
  POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  RECT area;
  GetWindowRect(u.hwnd, &area);
  if (!IsWindowVisible(u.hwnd) || !PtInRect(&area, at) || !StartFraming(u.hwnd, s)) return false;
  ScreenToClient(u.hwnd, &at);
  ZoomBy(s, std::pow(kZoomStep, GET_WHEEL_DELTA_WPARAM(wp) / double(WHEEL_DELTA)), at.x, at.y);
  ShowStep(u.hwnd, s);
  NoteFramed(u, 0);
  return true;
}

// A resized box keeps the framing around its centre.
void Resized(PictureState& s, int width, int height) {
  if (s.displayMode == kFramedMode && (s.size.cx || s.size.cy)) {
    s.framing.left += (width - s.size.cx) / 2.0;
    s.framing.top += (height - s.size.cy) / 2.0;
  }
  s.size = SIZE{width, height};
}

bool Framable(const Unit& u) { return RecordOf<PictureBoxSettings>(u.def->s).framing; }

LRESULT PictureProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  Unit* u = UnitFromHwnd(hwnd);
  switch (m) {
    case WM_PAINT:
      if (u) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, dc, StateOf<PictureState>(*u));
        EndPaint(hwnd, &ps);
        return 0;
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      if (u) Resized(StateOf<PictureState>(*u), LOWORD(lp), HIWORD(lp));
      break;
    case WM_LBUTTONDOWN:
      if (u && Framable(*u) && !StateOf<PictureState>(*u).picture.empty()) {
        StartDrag(hwnd, StateOf<PictureState>(*u), lp);
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      if (u && StateOf<PictureState>(*u).drag.on) DragTo(*u, StateOf<PictureState>(*u), lp);
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (u && StateOf<PictureState>(*u).drag.on) EndDrag(*u, StateOf<PictureState>(*u));
      break;
    case WM_MOUSEWHEEL:
      if (u && Framable(*u) && Wheel(*u, StateOf<PictureState>(*u), wp, lp)) return 0;
      break;
    case WM_SETCURSOR:
      if (u && Framable(*u) && LOWORD(lp) == HTCLIENT && !StateOf<PictureState>(*u).picture.empty()) {
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32646)));  // IDC_SIZEALL
        return TRUE;
      }
      break;
    case kPlaceFramedMessage:
      if (u) Repaint(hwnd, true);
      return 0;
    case kNextFrameMessage:
      if (u) ShowFrame(*u, StateOf<PictureState>(*u));
      return 0;
    case WM_DESTROY:
      // The drawing thread ends with its window, whichever way the window goes.
      if (u) StateOf<PictureState>(*u).player.reset();
      break;
  }
  return DefWindowProcW(hwnd, m, wp, lp);
}

HWND Create(Unit& u, HWND parent) {
  // Placement depends on the size: a resized box paints anew as a whole.
  RegisterKindClass(L"WTPicture", GuardedProc<PictureProc>, CS_HREDRAW | CS_VREDRAW);
  PictureState& s = StateOf<PictureState>(u);
  const PictureBoxSettings& set = RecordOf<PictureBoxSettings>(u.def->s);
  s.displayMode = ClampInt(static_cast<int>(set.displayMode), 0, kFramedMode);
  s.background = set.look.background;
  s.animate = set.animate;
  if (set.picture) s.picture = Bytes(set.picture, set.pictureSize);
  DWORD style = 0, ex = 0;
  AddEdge(set.edge, &style, &ex);
  HWND hwnd = CreateChild(u, parent, L"WTPicture", style, ex, "");
  if (hwnd) {
    const RECT client = ClientOf(hwnd);
    s.size = SIZE{client.right, client.bottom};
  }
  if (hwnd && !s.picture.empty()) ShowPicture(hwnd, s);
  return hwnd;
}

Text FramingText(const Framing& f) {
  char text[128];
  std::snprintf(text, sizeof text, "%.17g %.17g %.17g %.17g", f.left, f.top, f.width, f.height);
  return Text(text);
}

// Four numbers, the width and height not negative (zero: none yet, as a box starts).
bool ReadFraming(const Text& t, Framing& out) {
  Framing f;
  char rest = 0;
  if (std::sscanf(t.c_str(), "%lf %lf %lf %lf %c", &f.left, &f.top, &f.width, &f.height, &rest) != 4) return false;
  if (!std::isfinite(f.left) || !std::isfinite(f.top) || !std::isfinite(f.width) || !std::isfinite(f.height) ||
      f.width < 0 || f.height < 0)
    return false;
  out = f;
  return true;
}

// Framed again as the framing was left (an undo writes it back so); without a framing yet
// the picture is fitted.
void SetMode(PictureState& s, int mode) {
  if (mode == kFramedMode) {
    s.unframedMode = s.displayMode;
    s.fitPending = s.framing.empty();
  }
  s.displayMode = mode;
}

bool Read(Unit& u, Prop p, Value& out) {
  PictureState& s = StateOf<PictureState>(u);
  switch (p) {
    case Prop::Picture: out = s.picture; return true;
    case Prop::DisplayMode: out = static_cast<int32_t>(s.displayMode); return true;
    case Prop::BackColour: out = s.background; return true;
    case Prop::Framing:
      if (u.hwnd && s.displayMode == kFramedMode) FitPending(ClientOf(u.hwnd), s);
      out = FramingText(s.framing);
      return true;
    default: return false;
  }
}

void SetPicture(Unit& u, PictureState& s, Bytes picture) {
  s.player.reset();  // they read the bytes being replaced
  s.starting.reset();
  s.picture = std::move(picture);
  ShowPicture(u.hwnd, s);
}

bool Write(Unit& u, Prop p, const Value& v) {
  PictureState& s = StateOf<PictureState>(u);
  switch (p) {
    case Prop::Picture: {
      const Bytes* b = std::get_if<Bytes>(&v);
      if (b ? *b == s.picture : s.picture.empty()) return true;  // the same bytes show the same picture
      SetPicture(u, s, b ? *b : Bytes());
      break;
    }
    case Prop::DisplayMode: {  // the next paint places anew
      int mode = ClampInt(AsInt(v), 0, kFramedMode);
      if (mode == s.displayMode) return true;
      SetMode(s, mode);
      break;
    }
    case Prop::Framing: {
      Framing f;
      if (!ReadFraming(AsText(v), f)) return true;
      s.fitPending = false;  // what is written is what is read back
      if (f == s.framing) return true;
      s.framing = f;
      if (s.displayMode != kFramedMode) return true;
      break;
    }
    case Prop::BackColour:  // transparency was blended over the old colour: the next paint places anew
      if (AsColour(v) == s.background) return true;
      s.background = AsColour(v);
      break;
    default: return false;
  }
  if (u.hwnd) Repaint(u.hwnd, true);
  return true;
}

// A picture of several megabytes is moved in, not copied once more.
bool Take(Unit& u, Prop p, Value& v) {
  if (p != Prop::Picture) return false;  // written as usual
  Bytes* b = std::get_if<Bytes>(&v);
  SetPicture(u, StateOf<PictureState>(u), b ? std::move(*b) : Bytes());
  if (u.hwnd) Repaint(u.hwnd, true);
  return true;
}

void Destroy(Unit& u) { StateOf<PictureState>(u).player.reset(); }

// A bitmap the size of the box that a composition draws into, released with it.
struct Target : View {
  Target() = default;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  ~Target() { Drop(); }
};

// The visible units lying over the box that draw into another context (the transparent
// labels), bottom of the stack first, each by its kind's own drawing, cut at the box.
void DrawOverlays(HWND box, HDC dc, const RECT& client) {
  for (HWND h = GetWindow(box, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) {
    Unit* over = UnitFromHwnd(h);
    // Its own flag: a hidden main window still composes its captions.
    if (!over || !(GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE)) continue;
    const KindOps& ops = OpsOf(over->def->kind);
    RECT r, part;
    GetClientRect(h, &r);
    MapWindowPoints(h, box, reinterpret_cast<POINT*>(&r), 2);
    if (!ops.drawInto || !IntersectRect(&part, &r, &client)) continue;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    ops.drawInto(*over, dc, r);
    RestoreDC(dc, saved);
  }
}

// The box as it paints itself, with `frame` (when given, of the picture's size) placed
// in place of the frame shown, then what lies over it.
Composition Compose(Unit& u, const uint8_t* frame, int width, int height) {
  PictureState& s = StateOf<PictureState>(u);
  RECT client;
  if (!u.hwnd || !GetClientRect(u.hwnd, &client) || IsRectEmpty(&client)) return {};
  Target target;
  if (!MakeViewBitmap(target, client.right, client.bottom)) return {};
  if (!frame) {
    Paint(u.hwnd, target.dc, s);
  } else {
    UpdateView(client, s);  // the placement for the box as it is now
    if (s.naturalWidth != width || s.naturalHeight != height) return {};
    const PlacedPicture p = PlaceFrame(frame, width, height, true, s.placedFor);
    Target view;
    RECT at;
    const bool shown = !p.empty() && IntersectRect(&at, &s.placement, &client) &&
                       (s.displayMode == kFramedMode
                            ? DrawFramedView(view, p, s.placedFor, s.framing, s.naturalWidth, s.naturalHeight, at)
                            : DrawView(view, p, s.placement, at));
    PaintWith(target.dc, client, shown ? &view : nullptr, s);
  }
  DrawOverlays(u.hwnd, target.dc, client);
  GdiFlush();
  Composition c;
  c.width = client.right;
  c.height = client.bottom;
  c.bgra.assign(target.bits, target.bits + static_cast<size_t>(c.width) * c.height * 4);
  for (size_t i = 3; i < c.bgra.size(); i += 4) c.bgra[i] = 255;  // GDI leaves alpha as it pleases
  return c;
}

// On the GUI thread, which owns the windows; nothing when the window is gone.
Composition ComposeLoaded(int window, int unit, const uint8_t* frame, int width, int height) {
  if (!OnGuiThread()) {
    Composition c;
    RunOnGuiThread([&] { c = ComposeLoaded(window, unit, frame, width, height); });
    return c;
  }
  LoadedWindow* w = FindLoaded(window);
  if (!w || unit < 0 || unit >= static_cast<int>(w->units.size())) return {};
  Unit& u = w->units[unit];
  if (u.def->kind != Kind::PictureBox) return {};
  // No memory for the pixels: no composition, and the program goes on.
  try {
    return Compose(u, frame, width, height);
  } catch (const std::bad_alloc&) { return {}; }
}

// The wheel goes to the window with the focus, which passes it up to the main window: the
// box under the pointer zooms.
bool WindowMessage(Unit& u, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (m != WM_MOUSEWHEEL || !u.hwnd || !Framable(u) || !Wheel(u, StateOf<PictureState>(u), wp, lp)) return false;
  *result = 0;
  return true;
}

// On the GUI thread, from a handler: nothing when the window or the box is gone.
template <class Change>
bool Frame(int window, int unit, Change change) {
  LoadedWindow* w = FindLoaded(window);
  if (!w || unit < 0 || unit >= static_cast<int>(w->units.size())) return false;
  Unit& u = w->units[unit];
  if (u.def->kind != Kind::PictureBox || !u.hwnd) return false;
  PictureState& s = StateOf<PictureState>(u);
  if (s.picture.empty() || !StartFraming(u.hwnd, s)) return false;
  change(s);
  ShowStep(u.hwnd, s);
  return true;
}

}  // namespace

const KindOps kPictureBoxOps = {
    .create = Create, .read = Read, .write = Write, .take = Take, .destroy = Destroy, .windowMessage = WindowMessage};

bool MovePictureBoxPicture(int window, int unit, int dx, int dy) {
  return Frame(window, unit, [&](PictureState& s) {
    s.framing.left += dx;
    s.framing.top += dy;
  });
}

bool ZoomPictureBoxPicture(int window, int unit, double factor, int x, int y) {
  return Frame(window, unit, [&](PictureState& s) { ZoomBy(s, factor, x, y); });
}

bool ZoomPictureBoxPicture(int window, int unit, double factor) {
  return Frame(window, unit, [&](PictureState& s) { ZoomBy(s, factor, s.size.cx / 2.0, s.size.cy / 2.0); });
}

int UnframePictureBox(int window, int unit) {
  Unit& u = LoadedUnitOrFatal(window, unit);
  PictureState& s = StateOf<PictureState>(u);
  if (s.displayMode == kFramedMode) WriteProperty(window, unit, Prop::DisplayMode, s.unframedMode);
  return s.displayMode;
}

Composition ComposePictureBox(int window, int unit) { return ComposeLoaded(window, unit, nullptr, 0, 0); }

Composition ComposePictureBoxFrame(int window, int unit, const uint8_t* frame, int width, int height) {
  if (!frame || width < 1 || height < 1) return {};
  return ComposeLoaded(window, unit, frame, width, height);
}

bool PictureBoxAnimates(int window, int unit) {
  const PictureState& s = StateOf<PictureState>(LoadedUnitOrFatal(window, unit));
  return s.player || s.starting;
}

}  // namespace zanvo
