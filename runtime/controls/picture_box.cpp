// PictureBox: a picture area drawn by the runtime. The picture property keeps the exact
// bytes written; what they show is decided by the decoders, from the bytes alone.
#include <algorithm>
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

// Places the picture for the box as it is now: decoding only what it shows.
void Place(const RECT& client, PictureState& s) {
  const BoxView box{client.right, client.bottom, s.displayMode, ToColorRef(s.background)};
  if (PlacedFor(s, box)) return;
  // The next frame, or the next picture, usually fills a view of the same size: the
  // bitmap stays and is drawn again.
  s.view.at = RECT{};
  s.placed = PlacedPicture();  // the old pixels go before the new ones come
  if (s.player) {
    s.placed = s.player->Place(box);
  } else if (s.starting) {
    const GifAnimation& a = *s.starting;
    s.placed = PlaceFrame(a.frame().data(), a.width(), a.height(), true, box);
    if (a.still()) s.starting.reset();  // placed again from the bytes when the box changes
  } else if (!s.picture.empty()) {
    s.placed = PlacePictureData(s.picture.data(), s.picture.size(), box);
  }
  s.placedValid = true;
  s.placedFor = box;
  s.placedFrame = s.frame;
  s.placement = PlacementByMode(s.placed, box.mode);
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
  s.displayMode = ClampInt(static_cast<int>(set.displayMode), 0, 2);
  s.background = set.look.background;
  s.animate = set.animate;
  if (set.picture) s.picture = Bytes(set.picture, set.pictureSize);
  DWORD style = 0, ex = 0;
  AddEdge(set.edge, &style, &ex);
  HWND hwnd = CreateChild(u, parent, L"WTPicture", style, ex, "");
  if (hwnd && !s.picture.empty()) ShowPicture(hwnd, s);
  return hwnd;
}

bool Read(Unit& u, Prop p, Value& out) {
  PictureState& s = StateOf<PictureState>(u);
  switch (p) {
    case Prop::Picture: out = s.picture; return true;
    case Prop::DisplayMode: out = static_cast<int32_t>(s.displayMode); return true;
    case Prop::BackColour: out = s.background; return true;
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
      int mode = ClampInt(AsInt(v), 0, 2);
      if (mode == s.displayMode) return true;
      s.displayMode = mode;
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
    if (s.placed.natural_width != width || s.placed.natural_height != height) return {};
    const PlacedPicture p = PlaceFrame(frame, width, height, true, s.placedFor);
    Target view;
    RECT at;
    const bool shown = !p.empty() && IntersectRect(&at, &s.placement, &client) && DrawView(view, p, s.placement, at);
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

}  // namespace

const KindOps kPictureBoxOps = {.create = Create, .read = Read, .write = Write, .take = Take, .destroy = Destroy};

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
