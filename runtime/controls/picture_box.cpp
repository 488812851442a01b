// PictureBox: a picture area drawn by the runtime. The picture property keeps the exact
// bytes written.
#include "kinds.h"

namespace zanvo {
namespace {

struct PictureState : KindState {
  Bytes picture;
  int displayMode = 0;
  Colour background = kDefaultColour;
  HBRUSH brush = nullptr;
  Colour brushColour{};
  ~PictureState() override {
    if (brush) DeleteObject(brush);
  }
};

LRESULT CALLBACK PictureProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  Unit* u = UnitFromHwnd(hwnd);
  if (u && m == WM_PAINT) {
    PictureState& s = StateOf<PictureState>(*u);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, BrushFor(s.background, &s.brush, &s.brushColour));
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (m == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, m, wp, lp);
}

HWND Create(Unit& u, HWND parent) {
  RegisterKindClass(L"WTPicture", PictureProc);
  PictureState& s = StateOf<PictureState>(u);
  s.displayMode = ClampInt(u.def->s.displayMode, 0, 2);
  s.background = u.def->s.background;
  if (u.def->s.picture) s.picture = Bytes(u.def->s.picture, u.def->s.pictureSize);
  DWORD ex = u.def->s.pictureBorder == 1 ? WS_EX_CLIENTEDGE : u.def->s.pictureBorder == 3 ? WS_EX_STATICEDGE : 0;
  return CreateChild(u, parent, L"WTPicture", 0, ex, "");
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

bool Write(Unit& u, Prop p, const Value& v) {
  PictureState& s = StateOf<PictureState>(u);
  switch (p) {
    case Prop::Picture: {
      const Bytes* b = std::get_if<Bytes>(&v);
      s.picture = b ? *b : Bytes();
      break;
    }
    case Prop::DisplayMode: s.displayMode = ClampInt(AsInt(v), 0, 2); break;
    case Prop::BackColour: s.background = Colour{static_cast<uint32_t>(AsInt(v))}; break;
    default: return false;
  }
  InvalidateRect(u.hwnd, nullptr, FALSE);
  return true;
}

}  // namespace

const KindOps kPictureBoxOps = {.create = Create, .read = Read, .write = Write};

}  // namespace zanvo
