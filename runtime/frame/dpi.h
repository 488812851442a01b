// A window's DPI and the conversions between its pixels and those of definitions and
// handlers, which measure as on a 96-DPI screen.
#pragma once
#include <windows.h>

namespace zanvo {

struct LoadedWindow;
struct Unit;

constexpr int kBaseDpi = 96;

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

int SystemDpi();
int DpiOfWindow(HWND hwnd);  // the system's where the platform has no DPI per window

int ToPixels(const LoadedWindow& w, int v);
int FromPixels(const LoadedWindow& w, int v);

// The default GUI font as the window's DPI wants it.
LOGFONTW DefaultLogFontFor(const LoadedWindow& w);
// A unit without a font of its own gets the default one scaled when its window's DPI is
// not the system's (the stock font is made for that one).
void GiveDefaultFont(Unit& u);

// The window moved to another DPI: its controls, fonts and frame follow, the frame to the
// rectangle the platform suggests when it gives one.
void RescaleWindow(LoadedWindow& w, int dpi, const RECT* suggested);

}  // namespace zanvo
