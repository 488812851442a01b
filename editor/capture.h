// The screen under a window, as a BMP file image.
#pragma once
#include <windows.h>

#include "value.h"

namespace zanvo::editor {

// The window's outer rectangle as the screen shows it (its own drawing and every
// window drawn over it), as a complete 24-bit bottom-up BMP file without colour table.
// The empty block when the handle is no window, its size is 0 or any step fails.
Bytes CaptureWindow(HWND window);

// A bitmap compatible with the screen made from such a BMP image; null when the bytes
// are not one. The caller owns it.
HBITMAP BitmapFromCapture(const Bytes& picture);

}  // namespace zanvo::editor
