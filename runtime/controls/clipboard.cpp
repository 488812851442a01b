/*
 * Reads pictures, text and file lists from a clipboard the caller has already opened, and file
 * lists from drops. It opens the clipboard with retries and builds screen bitmaps from pixels to
 * put on it. Each format reader locks the global block, copies it and unlocks it. The picture
 * reader prefers PNG and falls back to a DIB turned into a BMP file.
 */
#include "clipboard.h"

#include <algorithm>

#include "dib_file.h"

namespace zanvo {
namespace {

constexpr int kClipboardTries = 10;
constexpr DWORD kClipboardPauseMs = 30;

// The bytes of a clipboard format, as they are; empty when it is not there.
Bytes FormatBytes(UINT format) {
  // A zero format, as from a failed registration, and a format missing from the clipboard both
  // give empty bytes.
  HANDLE data = format ? GetClipboardData(format) : nullptr;
  const void* p = data ? GlobalLock(data) : nullptr;
  if (!p) return Bytes();
  Bytes bytes(p, GlobalSize(data));
  GlobalUnlock(data);
  return bytes;
}

}  // namespace

bool OpenClipboardPatiently(const std::function<bool()>& open) {
  // With 10 tries there are 9 pauses, so giving up takes about 270 ms of waiting.
  for (int i = 0;; ++i) {
    if (open()) return true;
    if (i + 1 == kClipboardTries) return false;
    // A plain wait: pumping here could run another handler that opens it too.
    Sleep(kClipboardPauseMs);
  }
}

bool OpenClipboardPatiently(HWND owner) {
  return OpenClipboardPatiently([owner] { return OpenClipboard(owner) != FALSE; });
}

std::vector<std::wstring> PathsOf(HDROP drop) {
  std::vector<std::wstring> paths;
  // The index 0xFFFFFFFF asks for the file count; a null drop gives no paths.
  const UINT count = drop ? DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) : 0;
  for (UINT i = 0; i < count; ++i) {
    // The first call gives the length without the terminator; the buffer of a std::wstring holds
    // one more unit, so size()+1 lets the zero land there.
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
    DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
    paths.push_back(std::move(name));
  }
  return paths;
}

std::wstring ClipboardUnicodeText() {
  std::wstring text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    const size_t units = GlobalSize(h) / sizeof(wchar_t);
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      // Stops at the first zero or at the end of the block, whichever comes first.
      text.assign(p, std::find(p, p + units, L'\0'));
      GlobalUnlock(h);
    }
  }
  return text;
}

std::vector<std::wstring> ClipboardFiles() { return PathsOf(static_cast<HDROP>(GetClipboardData(CF_HDROP))); }

Bytes ClipboardPng() { return FormatBytes(RegisterClipboardFormatW(L"PNG")); }

Bytes ClipboardBitmap() {
  // CF_DIB is tried first; when BmpFileFromDib makes nothing of its bytes, CF_DIBV5 is tried.
  for (UINT format : {CF_DIB, CF_DIBV5}) {
    const Bytes dib = FormatBytes(format);
    std::string bmp = BmpFileFromDib(dib.data(), dib.size());
    if (!bmp.empty()) return Bytes(std::move(bmp));
  }
  return Bytes();
}

Bytes ClipboardPicture() {
  Bytes png = ClipboardPng();
  return png.empty() ? ClipboardBitmap() : png;
}

HBITMAP ScreenBitmapOf(const uint8_t* bgra, int width, int height) {
  if (!bgra || width < 1 || height < 1) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  // CBM_INIT copies the pixels into a bitmap in the screen's format; the screen DC is needed only
  // for that format and is released at once.
  HBITMAP bitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, bgra, &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace zanvo
