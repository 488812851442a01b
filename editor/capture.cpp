// Screen capture of a window as a BMP file image, and back to a bitmap for the clipboard.
#include "capture.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace zanvo::editor {
namespace {

constexpr uint32_t kHeadersSize = 14 + 40;

// Rows of 24-bit pixels are padded to whole 32-bit words.
uint64_t RowSize(int width) { return (24ull * static_cast<uint64_t>(width) + 31) / 32 * 4; }

void Put16(unsigned char* at, uint32_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

void Put32(unsigned char* at, uint32_t v) {
  Put16(at, v);
  Put16(at + 2, v >> 16);
}

uint32_t Get16(const unsigned char* at) { return at[0] | at[1] << 8; }
uint32_t Get32(const unsigned char* at) { return Get16(at) | Get16(at + 2) << 16; }

BITMAPINFOHEADER InfoHeader(int width, int height, uint32_t imageSize) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;  // positive: bottom row first
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = imageSize;
  return h;
}

// The file header and the information header, every field as written to disk.
void WriteHeaders(unsigned char* at, int width, int height, uint32_t imageSize) {
  std::memset(at, 0, kHeadersSize);
  at[0] = 'B';
  at[1] = 'M';
  Put32(at + 2, kHeadersSize + imageSize);
  Put32(at + 10, kHeadersSize);
  Put32(at + 14, 40);
  Put32(at + 18, static_cast<uint32_t>(width));
  Put32(at + 22, static_cast<uint32_t>(height));
  Put16(at + 26, 1);
  Put16(at + 28, 24);
  Put32(at + 34, imageSize);
}

// The bitmap's pixels as 24-bit rows after the headers. The bitmap must not be
// selected into a device context.
Bytes EncodeBmp(HDC screen, HBITMAP bitmap, int width, int height) {
  uint64_t imageSize = RowSize(width) * static_cast<uint64_t>(height);
  if (imageSize > 0x7FFFFFFFull - kHeadersSize) return Bytes();  // a byte block's length is 32-bit
  Bytes file;
  try {
    file.str().resize(kHeadersSize + static_cast<size_t>(imageSize));
  } catch (const std::bad_alloc&) { return Bytes(); }
  auto* bytes = reinterpret_cast<unsigned char*>(file.str().data());
  WriteHeaders(bytes, width, height, static_cast<uint32_t>(imageSize));
  BITMAPINFO info{};
  info.bmiHeader = InfoHeader(width, height, static_cast<uint32_t>(imageSize));
  // Through the screen's palette when the screen has one.
  if (GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), bytes + kHeadersSize, &info, DIB_RGB_COLORS) != height)
    return Bytes();
  return file;
}

}  // namespace

Bytes CaptureWindow(HWND window) {
  if (!window || !IsWindow(window)) return Bytes();
  RECT r;
  if (!GetWindowRect(window, &r)) return Bytes();
  int width = r.right - r.left;
  int height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return Bytes();

  // The window's own device context covers it whole, frame included; reading from it
  // gives what the screen shows there, controls drawn over it included.
  HDC source = GetWindowDC(window);
  if (!source) return Bytes();
  HDC screen = GetDC(nullptr);
  HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, width, height) : nullptr;
  Bytes picture;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    bool copied = BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
    SelectObject(memory, old);
    if (copied) picture = EncodeBmp(screen, bitmap, width, height);
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
  if (screen) ReleaseDC(nullptr, screen);
  ReleaseDC(window, source);
  return picture;
}

HBITMAP BitmapFromCapture(const Bytes& picture) {
  const unsigned char* p = picture.data();
  if (picture.size() < kHeadersSize || p[0] != 'B' || p[1] != 'M') return nullptr;
  uint32_t offset = Get32(p + 10);
  int32_t width = static_cast<int32_t>(Get32(p + 18));
  int32_t height = static_cast<int32_t>(Get32(p + 22));
  if (Get32(p + 14) != 40 || Get16(p + 28) != 24 || Get32(p + 30) != BI_RGB) return nullptr;
  if (width <= 0 || height <= 0 || offset < kHeadersSize) return nullptr;
  uint64_t imageSize = RowSize(width) * static_cast<uint64_t>(height);
  if (offset > picture.size() || picture.size() - offset < imageSize) return nullptr;

  BITMAPINFO info{};
  info.bmiHeader = InfoHeader(width, height, static_cast<uint32_t>(imageSize));
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HBITMAP bitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, p + offset, &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace zanvo::editor
