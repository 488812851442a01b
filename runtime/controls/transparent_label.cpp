// TransparentLabel: text without a background; what lies below shows between the letters.
//
// The label has the platform's transparent style, so nothing clips it out: whatever lies
// below paints straight through its rectangle and the label only adds its letters on top.
// The platform's message loop paints a transparent window after the windows below it, but
// its UPDATENOW paths (RedrawWindow, UpdateWindow) do not, under Wine at least, and a move
// copies the old background along with the letters. So every change and every move
// repaints the area at once, window by window in painting order, and moves copy no bits.
// A window below that repaints on its own invalidates the label with it (the picture box
// does), and the loop then paints the label last.
#include <algorithm>

#include "kinds.h"
#include "text_layout.h"

namespace zanvo {
namespace {

void DeleteFontHandle(HFONT font) { DeleteObject(font); }

struct OverlayState : KindState {
  TextLayout layout;
  RECT before{};  // screen rectangle before the move under way
  bool beforeVisible = false;
  Owned<HFONT, DeleteFontHandle> letters;  // the unit's font, smoothed in grey
  HFONT lettersOf = nullptr;               // the unit's font it was made from
};

// The letters are smoothed in grey whatever the system does: ClearType's coloured
// fringes would go into every saved picture and GIF frame (and into the GIF's palette).
// A unit's new font is made while its old one lives, so a new handle never equals the
// one the letters were made from.
HFONT LetterFont(Unit& u) {
  OverlayState& s = StateOf<OverlayState>(u);
  HFONT font = UnitFont(u);
  if (font != s.lettersOf) {
    LOGFONTW lf;
    if (!GetObjectW(font, sizeof lf, &lf)) return font;
    lf.lfQuality = ANTIALIASED_QUALITY;
    s.letters.reset(CreateFontIndirectW(&lf));
    s.lettersOf = font;
  }
  return s.letters ? s.letters.get() : font;
}

bool IsTransparent(HWND h) { return GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TRANSPARENT; }

RECT ScreenRect(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return r;
}

// Visible windows of `root` in painting order (bottom of the stack first, a parent
// before its children).
void CollectPaintOrder(HWND root, std::vector<HWND>& out) {
  out.push_back(root);
  for (HWND c = GetWindow(GetWindow(root, GW_CHILD), GW_HWNDLAST); c; c = GetWindow(c, GW_HWNDPREV))
    if (IsWindowVisible(c)) CollectPaintOrder(c, out);
}

void RedrawPart(HWND h, const RECT& screenArea) {
  RECT r, window = ScreenRect(h);
  if (!IntersectRect(&r, &screenArea, &window)) return;
  MapWindowPoints(HWND_DESKTOP, h, reinterpret_cast<POINT*>(&r), 2);
  RedrawWindow(h, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN);
}

// Repaints `area` (screen) of the label's top-level window at once, as the platform
// would: the windows below the label bottom-up (its parent first), then the transparent
// windows there, the label among them. Opaque windows above the label are clipped out of
// all of this and need nothing.
void RepaintArea(HWND label, const RECT& area) {
  HWND root = GetAncestor(label, GA_ROOT);
  if (!root || !IsWindowVisible(root) || IsRectEmpty(&area)) return;
  std::vector<HWND> order;
  CollectPaintOrder(root, order);
  auto at = std::find(order.begin(), order.end(), label);
  for (auto it = order.begin(); it != order.end(); ++it)
    if (it < at && !IsTransparent(*it)) RedrawPart(*it, area);
  for (HWND h : order)
    if (IsTransparent(h) && IsWindowVisible(h)) RedrawPart(h, area);
}

void Repaint(Unit& u) {
  if (u.hwnd && IsWindowVisible(u.hwnd)) RepaintArea(u.hwnd, ScreenRect(u.hwnd));
}

// The letters only, on whatever lies below: on the screen and in a composition alike.
void DrawInto(Unit& u, HDC dc, const RECT& rc) {
  DrawLayoutText(dc, rc, WindowTextOf(u.hwnd), LetterFont(u), StateOf<OverlayState>(u).layout);
}

LRESULT OverlayProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  Unit* u = UnitFromHwnd(hwnd);
  switch (m) {
    case WM_PAINT:
      if (u) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        DrawInto(*u, dc, rc);
        EndPaint(hwnd, &ps);
        return 0;
      }
      break;
    case WM_PRINTCLIENT:
      // As the platform's own controls do: the same letters into a caller's device context.
      if (u) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        DrawInto(*u, reinterpret_cast<HDC>(wp), rc);
        return 0;
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_GETFONT:
      if (u) return reinterpret_cast<LRESULT>(UnitFont(*u));
      break;
  }
  return DefWindowProcW(hwnd, m, wp, lp);
}

bool Message(Unit& u, UINT m, WPARAM, LPARAM lp, LRESULT* result) {
  OverlayState& s = StateOf<OverlayState>(u);
  switch (m) {
    case WM_LBUTTONDOWN: {
      if (!RecordOf<LabelSettings>(u.def->s).dragMoves) return false;
      // The platform's move loop takes the label along until the button is released; it
      // takes the release too, so the label's own is fired once the drag is over.
      HWND label = u.hwnd;
      SendMessageW(label, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      if (Unit* after = UnitFromHwnd(label)) FireEvent(*after, EventId::LeftButtonUp);
      *result = 0;
      return true;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      // Copied bits would carry the old background along with the letters.
      pos->flags |= SWP_NOCOPYBITS;
      s.before = ScreenRect(u.hwnd);
      s.beforeVisible = IsWindowVisible(u.hwnd);
      return false;
    }
    case WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      const UINT changes = SWP_NOMOVE | SWP_NOSIZE;
      bool moved = (pos->flags & changes) != changes;
      if (!moved && !(pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) return false;
      // The old place and the new one together, so that the old letters go in one pass.
      RECT area{}, now = ScreenRect(u.hwnd);
      if (s.beforeVisible) area = s.before;
      if (IsWindowVisible(u.hwnd)) UnionRect(&area, &area, &now);
      RepaintArea(u.hwnd, area);
      return false;
    }
  }
  return false;
}

HWND Create(Unit& u, HWND parent) {
  RegisterKindClass(L"WTTransparentLabel", GuardedProc<OverlayProc>);
  OverlayState& s = StateOf<OverlayState>(u);
  const LabelSettings& set = RecordOf<LabelSettings>(u.def->s);
  s.layout = {set.hAlign, set.vAlign, set.wordWrap, set.effect, set.look.textColour};
  HWND h = CreateChild(u, parent, L"WTTransparentLabel", 0, WS_EX_TRANSPARENT, u.def->text);
  return h;
}

bool Read(Unit& u, Prop p, Value& out) {
  TextLayout& l = StateOf<OverlayState>(u).layout;
  switch (p) {
    case Prop::TextColour: out = l.colour; return true;
    case Prop::HAlign: out = static_cast<int32_t>(l.hAlign); return true;
    case Prop::VAlign: out = static_cast<int32_t>(l.vAlign); return true;
    case Prop::Effect: out = static_cast<int32_t>(l.effect); return true;
    case Prop::WordWrap: out = l.wordWrap; return true;
    case Prop::Outline: out = l.outline; return true;
    default: return false;
  }
}

template <class T>
bool Changed(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  TextLayout& l = StateOf<OverlayState>(u).layout;
  bool changed = false;
  switch (p) {
    case Prop::Caption: {
      std::wstring text = ToWide(AsText(v));
      changed = text != WindowTextOf(u.hwnd);
      if (changed) SetWindowTextW(u.hwnd, text.c_str());
      break;
    }
    case Prop::TextColour: changed = Changed(l.colour, AsColour(v)); break;
    case Prop::HAlign: changed = Changed(l.hAlign, static_cast<HAlign>(ClampInt(AsInt(v), 0, 2))); break;
    case Prop::VAlign: changed = Changed(l.vAlign, static_cast<VAlign>(ClampInt(AsInt(v), 0, 2))); break;
    case Prop::Effect: changed = Changed(l.effect, static_cast<Effect>(ClampInt(AsInt(v), 0, 3))); break;
    case Prop::WordWrap: changed = Changed(l.wordWrap, AsBool(v)); break;
    case Prop::Outline: changed = Changed(l.outline, AsBool(v)); break;
    default: return false;
  }
  if (changed) Repaint(u);
  return true;
}

}  // namespace

const KindOps kTransparentLabelOps = {
    .create = Create, .read = Read, .write = Write, .message = Message, .fontChanged = Repaint, .drawInto = DrawInto};

}  // namespace zanvo
