// The control kinds the frame knows, one file each.
#include "kinds.h"

#include "controls.h"

namespace zanvo {

// Each kind in the list becomes one row pairing its Kind enumerator with its operations table,
// k<Kind>Ops, so the table's order is the list's order.
#define ZANVO_KIND_ROW(kind) {Kind::kind, &k##kind##Ops},
const KindRow kControlKinds[] = {ZANVO_CONTROL_KINDS(ZANVO_KIND_ROW)};
#undef ZANVO_KIND_ROW

void UseControlKinds() { UseKinds(kControlKinds, sizeof kControlKinds / sizeof kControlKinds[0]); }

// The window always gets WS_CHILD and WS_CLIPSIBLINGS on top of the kind's style; the definition's
// place and size are in its own units and are turned into pixels for the unit's window.
HWND CreateChild(Unit& u, HWND parent, const wchar_t* cls, DWORD style, DWORD exStyle, const Text& text, int height) {
  const LoadedWindow& w = *u.window;
  return CreateWindowExW(exStyle, cls, ToWide(text).c_str(), WS_CHILD | WS_CLIPSIBLINGS | style,
                         ToPixels(w, u.def->left), ToPixels(w, u.def->top), ToPixels(w, u.def->width),
                         ToPixels(w, height == -1 ? u.def->height : height), parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(u.index + 1000)), RuntimeModule(), nullptr);
}

void AddEdge(Edge edge, DWORD* style, DWORD* exStyle) {
  switch (edge) {
    case Edge::None: break;
    case Edge::Sunken: *exStyle |= WS_EX_CLIENTEDGE; break;
    case Edge::Raised: *exStyle |= WS_EX_DLGMODALFRAME; break;
    case Edge::ThinSunken: *exStyle |= WS_EX_STATICEDGE; break;
    case Edge::SunkenRaised: *exStyle |= WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME; break;
    case Edge::SingleLine: *style |= WS_BORDER; break;
  }
}

void RegisterKindClass(const wchar_t* name, WNDPROC proc, UINT style) {
  WNDCLASSW wc = {};
  // A class already registered is left as it is, so each kind's Create can call this every time it
  // makes a control.
  if (GetClassInfoW(RuntimeModule(), name, &wc)) return;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = RuntimeModule();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

HBRUSH BrushFor(Colour c, HBRUSH* cache, Colour* cachedColour) {
  // The caller owns the cached brush: it is reused while the colour stays, and the old one is
  // deleted before its replacement is made.
  if (*cache && *cachedColour == c) return *cache;
  if (*cache) DeleteObject(*cache);
  *cachedColour = c;
  *cache = CreateSolidBrush(ToColorRef(c));
  return *cache;
}

HBRUSH FieldColours(const Unit& u, HDC dc, HBRUSH* cache, Colour* cachedColour) {
  const Look& look = LookOf(u.def->s);
  SetTextColor(dc, ToColorRef(look.textColour));
  // A background left at kDefaultColour shows white, and the brush is cached for that white.
  Colour bg = look.background == kDefaultColour ? kWhite : look.background;
  SetBkColor(dc, ToColorRef(bg));
  return BrushFor(bg, cache, cachedColour);
}

}  // namespace zanvo
