// Scaling to the window's DPI. Definitions and handlers measure in pixels of a 96-DPI
// screen; a window is made at its monitor's DPI and converts at the boundary, so that at
// 96 DPI nothing changes and elsewhere the program is drawn sharp at its natural size.
#include "dpi.h"

#include "unit.h"

namespace zanvo {
namespace {

// Windows 7 has neither function; both are looked up once.
using DpiForWindow = UINT(WINAPI*)(HWND);
using DpiForSystem = UINT(WINAPI*)();

FARPROC User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? GetProcAddress(user32, name) : nullptr;
}

int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : kBaseDpi;
}

}  // namespace

int SystemDpi() {
  static const auto forSystem = reinterpret_cast<DpiForSystem>(reinterpret_cast<void*>(User32Function("GetDpiForSystem")));
  if (forSystem) {
    if (UINT dpi = forSystem()) return static_cast<int>(dpi);
  }
  return ScreenDpi();
}

int DpiOfWindow(HWND hwnd) {
  static const auto forWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(User32Function("GetDpiForWindow")));
  if (forWindow && hwnd) {
    if (UINT dpi = forWindow(hwnd)) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

int ToPixels(const LoadedWindow& w, int v) { return w.dpi == kBaseDpi ? v : MulDiv(v, w.dpi, kBaseDpi); }
int FromPixels(const LoadedWindow& w, int v) { return w.dpi == kBaseDpi ? v : MulDiv(v, kBaseDpi, w.dpi); }

// The stock GUI font is made at the system's DPI.
LOGFONTW DefaultLogFontFor(const LoadedWindow& w) {
  LOGFONTW lf{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  int system = SystemDpi();
  if (w.dpi != system) lf.lfHeight = MulDiv(lf.lfHeight, w.dpi, system);
  return lf;
}

void GiveDefaultFont(Unit& u) {
  if (u.hasFont || u.window->dpi == SystemDpi()) return;
  u.logFont = DefaultLogFontFor(*u.window);
  u.font.reset(CreateFontObject(u.logFont));
}

namespace {

void RescaleFont(Unit& u, int from, int to) {
  if (!u.hasFont) {
    OwnedFont old = std::move(u.font);
    GiveDefaultFont(u);
    if (u.hwnd) SendMessageW(u.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(UnitFont(u)), TRUE);
  } else {
    OwnedFont old = std::move(u.font);
    u.logFont.lfHeight = MulDiv(u.logFont.lfHeight, to, from);
    u.font.reset(CreateFontObject(u.logFont));
    if (u.hwnd) SendMessageW(u.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(u.font.get()), TRUE);
  }
  if (const KindOps& ops = OpsOf(u.def->kind); ops.fontChanged) ops.fontChanged(u);
}

}  // namespace

void RescaleWindow(LoadedWindow& w, int dpi, const RECT* suggested) {
  const int from = w.dpi;
  if (dpi <= 0 || dpi == from) return;
  w.dpi = dpi;
  // Children keep their places relative to their parents; fonts first, so that a
  // control sized by its font (an edit box) already has it when it moves.
  for (size_t i = 0; i < w.units.size(); ++i) {
    Unit& u = w.units[i];
    if (i > 0 || u.hasFont) RescaleFont(u, from, dpi);
    if (i == 0 || !u.hwnd) continue;
    RECT r;
    GetWindowRect(u.hwnd, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(u.hwnd), reinterpret_cast<POINT*>(&r), 2);
    int left = MulDiv(r.left, dpi, from), top = MulDiv(r.top, dpi, from);
    SetWindowPos(u.hwnd, nullptr, left, top, MulDiv(r.right, dpi, from) - left, MulDiv(r.bottom, dpi, from) - top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT r;
  if (suggested) {
    r = *suggested;
  } else {
    GetWindowRect(w.hwnd, &r);
    r.right = r.left + MulDiv(r.right - r.left, dpi, from);
    r.bottom = r.top + MulDiv(r.bottom - r.top, dpi, from);
  }
  SetWindowPos(w.hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace zanvo
