// TransparentLabel: text without a background; what lies below shows between the letters.
#include "kinds.h"
#include "text_layout.h"

namespace zanvo {
namespace {

struct OverlayState : KindState {
  TextLayout layout;
};

LRESULT CALLBACK OverlayProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  Unit* u = UnitFromHwnd(hwnd);
  switch (m) {
    case WM_PAINT:
      if (u) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        int n = GetWindowTextLengthW(hwnd);
        std::wstring text(n + 1, L'\0');
        GetWindowTextW(hwnd, text.data(), n + 1);
        text.resize(n);
        DrawLayoutText(dc, rc, text, UnitFont(*u), StateOf<OverlayState>(*u).layout);
        EndPaint(hwnd, &ps);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_GETFONT:
      if (u) return reinterpret_cast<LRESULT>(UnitFont(*u));
      break;
  }
  return DefWindowProcW(hwnd, m, wp, lp);
}

// What lies under the label first, then the label itself, so no old text stays behind.
void Repaint(Unit& u) {
  if (!u.hwnd) return;
  HWND parent = GetParent(u.hwnd);
  RECT r;
  GetWindowRect(u.hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  RedrawWindow(parent, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RedrawWindow(u.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

bool Message(Unit& u, UINT m, WPARAM, LPARAM lp, LRESULT*) {
  if (m == WM_WINDOWPOSCHANGED) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
    if (!(pos->flags & SWP_NOMOVE) || !(pos->flags & SWP_NOSIZE)) Repaint(u);
  }
  return false;
}

HWND Create(Unit& u, HWND parent) {
  RegisterKindClass(L"WTTransparentLabel", OverlayProc);
  OverlayState& s = StateOf<OverlayState>(u);
  s.layout = {u.def->s.hAlign, u.def->s.vAlign, u.def->s.wordWrap, u.def->s.effect, u.def->s.textColour};
  return CreateChild(u, parent, L"WTTransparentLabel", 0, WS_EX_TRANSPARENT, u.def->text);
}

bool Read(Unit& u, Prop p, Value& out) {
  TextLayout& l = StateOf<OverlayState>(u).layout;
  switch (p) {
    case Prop::TextColour: out = l.colour; return true;
    case Prop::HAlign: out = static_cast<int32_t>(l.hAlign); return true;
    case Prop::VAlign: out = static_cast<int32_t>(l.vAlign); return true;
    case Prop::Effect: out = static_cast<int32_t>(l.effect); return true;
    case Prop::WordWrap: out = l.wordWrap; return true;
    default: return false;
  }
}

bool Write(Unit& u, Prop p, const Value& v) {
  TextLayout& l = StateOf<OverlayState>(u).layout;
  switch (p) {
    case Prop::Caption: SetWindowTextW(u.hwnd, ToWide(AsText(v)).c_str()); break;
    case Prop::TextColour: l.colour = Colour{static_cast<uint32_t>(AsInt(v))}; break;
    case Prop::HAlign: l.hAlign = ClampInt(AsInt(v), 0, 2); break;
    case Prop::VAlign: l.vAlign = ClampInt(AsInt(v), 0, 2); break;
    case Prop::Effect: l.effect = ClampInt(AsInt(v), 0, 3); break;
    case Prop::WordWrap: l.wordWrap = AsBool(v); break;
    default: return false;
  }
  Repaint(u);
  return true;
}

}  // namespace

const KindOps kTransparentLabelOps = {
    .create = Create, .read = Read, .write = Write, .message = Message, .fontChanged = Repaint};

}  // namespace zanvo
