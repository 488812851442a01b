// What a window or the screen shows now, read back pixel by pixel, and the screen's DPI.
#pragma once
#include <windows.h>

#include <vector>

namespace screen_capture {

// The w × h pixels from (x, y) of `window`'s client area, or of the screen when `window`
// is null, top row first. A window's own device context gives what the program has
// drawn, at once; the screen gives what Wine has passed on to the display, which
// follows a little later.
inline std::vector<COLORREF> Pixels(HWND window, int x, int y, int w, int h) {
  std::vector<COLORREF> pixels;
  if (w <= 0 || h <= 0) return pixels;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = GetDC(window);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, dc, x, y, SRCCOPY);
  GdiFlush();
  if (bits) {
    const DWORD* p = static_cast<const DWORD*>(bits);
    pixels.reserve(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
      pixels.push_back(RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF));
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, dc);
  return pixels;
}

// Dots per inch of the screen, as the runtime scales by.
inline int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi;
}

}  // namespace screen_capture
