// The runtime's window class: its window procedure turns native messages into events,
// and FireEvent runs the bound handler.
#include <windows.h>
#include <commctrl.h>

#include "guard.h"
#include "messages.h"
#include "program.h"
#include "registry.h"

namespace zanvo {

const wchar_t kWindowClass[] = L"WTWindow";

namespace {

// Tags a native window with its unit; each runtime copy in a process (a program and a
// library it loads) has its own tag, so that each finds only its own windows.
const wchar_t* UnitProp() {
  static wchar_t name[40] = {};
  if (!name[0]) wsprintfW(name, L"ZanvoUnit%p", static_cast<void*>(&Windows()));
  return name;
}

void EraseBackground(LoadedWindow& w, HDC dc) {
  RECT rc;
  GetClientRect(w.hwnd, &rc);
  Colour bg = LookOf(w.def->units[0].s).background;
  HBRUSH b = bg == kDefaultColour ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(ToColorRef(bg));
  FillRect(dc, &rc, b);
  if (!(bg == kDefaultColour)) DeleteObject(b);
}

// Messages to the window that a kind of one of its units handles (a timer's ticks, a
// status bar following the window's size).
bool OfferToKinds(LoadedWindow& w, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  for (Unit& u : w.units) {
    const KindOps& ops = OpsOf(u.def->kind);
    if (ops.windowMessage && ops.windowMessage(u, m, wp, lp, result)) return true;
    if (!WindowAlive(&w)) return true;
  }
  return false;
}

LRESULT HandleWindowMessage(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  LoadedWindow* w = LoadedOfHwnd(hwnd);
  if (!w) return DefWindowProcW(hwnd, m, wp, lp);
  LRESULT result = 0;
  if (ReflectToChild(m, wp, lp, &result)) return result;
  switch (m) {
    case WM_CLOSE: RequestClose(w); return 0;
    case WM_QUERYENDSESSION: return FireEvent(w->units[0], EventId::CanBeClosed) != Reply::False;
    case WM_COMMAND:
      if (lp == 0 && HIWORD(wp) == 0) FireMenu(*w, LOWORD(wp));
      return 0;
    case WM_ERASEBKGND: EraseBackground(*w, reinterpret_cast<HDC>(wp)); return 1;
    case WM_DPICHANGED:
      RescaleWindow(*w, LOWORD(wp), reinterpret_cast<const RECT*>(lp));
      break;  // the kinds follow (a status bar's panes)
    case kUnloadMessage:
      if (w->destroying) DestroyLoaded(w);
      return 0;
  }
  if (OfferToKinds(*w, m, wp, lp, &result)) return result;
  return DefWindowProcW(hwnd, m, wp, lp);
}

void ReleaseWindowData() {
  for (auto& w : Windows().loaded)
    if (w->hwnd) DestroyWindow(w->hwnd);
  Windows().loaded.clear();
}

}  // namespace

void RegisterWindowClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = GuardedProc<HandleWindowMessage>;
  wc.hInstance = RuntimeModule();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.lpszClassName = kWindowClass;
  wc.hIcon = LoadIconW(RuntimeModule(), MAKEINTRESOURCEW(1));
  RegisterClassW(&wc);
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  RegisterWindowDataRelease(ReleaseWindowData);
}

void ReleaseGraveyard() {
  if (Windows().handlerDepth == 0) Windows().graveyard.clear();
}

Reply FireEvent(Unit& u, EventId id, Event ev) {
  for (const Binding& b : u.def->on) {
    if (b.id != id || !b.handler) continue;
    ev.window = u.window->id;
    ev.unit = u.index;
    ev.id = id;
    ++Windows().handlerDepth;
    Reply r = Guarded([&] { return b.handler(ev); });
    --Windows().handlerDepth;
    ReleaseGraveyard();
    return r;
  }
  return Reply::None;
}

void TagUnit(Unit& u, HWND hwnd) { SetPropW(hwnd, UnitProp(), &u); }
void UntagUnit(HWND hwnd) { RemovePropW(hwnd, UnitProp()); }
Unit* UnitFromHwnd(HWND hwnd) { return hwnd ? static_cast<Unit*>(GetPropW(hwnd, UnitProp())) : nullptr; }

}  // namespace zanvo
