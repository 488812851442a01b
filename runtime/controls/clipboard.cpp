#include "clipboard.h"

#include "dib_file.h"

namespace zanvo {
namespace {

constexpr int kClipboardTries = 10;
constexpr DWORD kClipboardPauseMs = 30;

// The bytes of a clipboard format, as they are; empty when it is not there.
Bytes FormatBytes(UINT format) {
  HANDLE data = format ? GetClipboardData(format) : nullptr;
  const void* p = data ? GlobalLock(data) : nullptr;
  if (!p) return Bytes();
  Bytes bytes(p, GlobalSize(data));
  GlobalUnlock(data);
  return bytes;
}

}  // namespace

bool OpenClipboardPatiently(const std::function<bool()>& open) {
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
  const UINT count = drop ? DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) : 0;
  for (UINT i = 0; i < count; ++i) {
    std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
    DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
    paths.push_back(std::move(name));
  }
  return paths;
}

std::vector<std::wstring> ClipboardFiles() { return PathsOf(static_cast<HDROP>(GetClipboardData(CF_HDROP))); }

Bytes ClipboardPng() { return FormatBytes(RegisterClipboardFormatW(L"PNG")); }

Bytes ClipboardBitmap() {
  for (UINT format : {CF_DIB, CF_DIBV5}) {
    const Bytes dib = FormatBytes(format);
    std::string bmp = BmpFileFromDib(dib.data(), dib.size());
    if (!bmp.empty()) return Bytes(std::move(bmp));
  }
  return Bytes();
}

}  // namespace zanvo
