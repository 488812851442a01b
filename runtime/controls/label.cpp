// Label: static text drawn by the runtime in its own class.
#include "kinds.h"
#include "text_layout.h"

namespace zanvo {
namespace {

// The state owns the background brush, deleted with it.
struct LabelState : KindState {
  TextLayout layout;
  Colour background = kDefaultColour;
  HBRUSH brush = nullptr;
  Colour brushColour{};
  ~LabelState() override {
    if (brush) DeleteObject(brush);
  }
};

LRESULT LabelProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  Unit* u = UnitFromHwnd(hwnd);
  // Without a unit for the window, painting and the font fall through to DefWindowProcW.
  if (u && m == WM_PAINT) {
    LabelState& s = StateOf<LabelState>(*u);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The whole client area is filled here because WM_ERASEBKGND is swallowed below, so the
    // background is drawn once per paint and not erased first.
    FillRect(dc, &rc, BrushFor(s.background, &s.brush, &s.brushColour));
    DrawLayoutText(dc, rc, WindowTextOf(hwnd), UnitFont(*u), s.layout);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (m == WM_ERASEBKGND) return 1;
  if (u && m == WM_GETFONT) return reinterpret_cast<LRESULT>(UnitFont(*u));
  // The class draws its text itself, so a new text only repaints once DefWindowProcW has stored
  // it; FALSE skips erasing, since painting fills everything.
  if (m == WM_SETTEXT) {
    LRESULT r = DefWindowProcW(hwnd, m, wp, lp);
    InvalidateRect(hwnd, nullptr, FALSE);
    return r;
  }
  return DefWindowProcW(hwnd, m, wp, lp);
}

HWND Create(Unit& u, HWND parent) {
  RegisterKindClass(L"WTLabel", GuardedProc<LabelProc>);
  LabelState& s = StateOf<LabelState>(u);
  const LabelSettings& set = RecordOf<LabelSettings>(u.def->s);
  // The layout is taken from the settings once at creation; the text colour lives in it and
  // changes only through Write.
  s.layout = {set.hAlign, set.vAlign, set.wordWrap, set.effect, set.look.textColour};
  s.background = set.look.background;
  return CreateChild(u, parent, L"WTLabel", 0, 0, u.def->text);
}

bool Read(Unit& u, Prop p, Value& out) {
  LabelState& s = StateOf<LabelState>(u);
  switch (p) {
    case Prop::TextColour: out = s.layout.colour; return true;
    case Prop::BackColour: out = s.background; return true;
    default: return false;
  }
}

bool Write(Unit& u, Prop p, const Value& v) {
  LabelState& s = StateOf<LabelState>(u);
  // Only the text and background colours are handled here; any other property returns false.
  Colour* field = p == Prop::TextColour ? &s.layout.colour : p == Prop::BackColour ? &s.background : nullptr;
  if (!field) return false;
  Colour c = AsColour(v);
  // Writing the colour already shown repaints nothing.
  if (*field == c) return true;
  *field = c;
  InvalidateRect(u.hwnd, nullptr, FALSE);
  return true;
}

void FontChanged(Unit& u) { InvalidateRect(u.hwnd, nullptr, FALSE); }

}  // namespace

const KindOps kLabelOps = {.create = Create, .read = Read, .write = Write, .fontChanged = FontChanged};

}  // namespace zanvo
