// Pictures and file lists as the clipboard and drops carry them. The caller opens and
// closes the clipboard around the clipboard readers.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "value.h"

namespace zanvo {

// Opens the clipboard for `owner`, a window of this program (without one, EmptyClipboard
// leaves the clipboard ownerless and SetClipboardData fails). Another program may hold
// the clipboard open for a moment (clipboard history, remote desktop, input methods,
// chat programs): the opening is tried up to 10 times, 30 ms apart.
bool OpenClipboardPatiently(HWND owner);
// The same with the caller's own way of opening it.
bool OpenClipboardPatiently(const std::function<bool()>& open);

// The names of a file list, in its order.
std::vector<std::wstring> PathsOf(HDROP drop);

// The file list on the open clipboard; none when there is none.
std::vector<std::wstring> ClipboardFiles();

// The open clipboard's text, read no further than its memory block goes.
std::wstring ClipboardUnicodeText();

// The open clipboard's "PNG" format, as it is (it keeps transparency).
Bytes ClipboardPng();

// The open clipboard's bitmap (CF_DIB, else CF_DIBV5) as a BMP file.
Bytes ClipboardBitmap();

// The open clipboard's picture: its "PNG" (it keeps transparency), else its bitmap.
Bytes ClipboardPicture();

// The clipboard, opened patiently for the calling thread while this lives; `opened` says
// whether another program left it to us.
class ClipboardOpen {
 public:
  explicit ClipboardOpen(HWND owner) : opened_(OpenClipboardPatiently(owner)) {}
  ~ClipboardOpen() {
    if (opened_) CloseClipboard();
  }
  bool opened() const { return opened_; }
  ClipboardOpen(const ClipboardOpen&) = delete;
  ClipboardOpen& operator=(const ClipboardOpen&) = delete;

 private:
  bool opened_;
};

// A bitmap in the screen's format holding BGRA pixels (width*height*4, rows top-down,
// alpha ignored): what the clipboard's CF_BITMAP takes. Null when it cannot be made; the
// caller owns it.
HBITMAP ScreenBitmapOf(const uint8_t* bgra, int width, int height);

}  // namespace zanvo
