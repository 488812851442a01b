// Ctrl+V in the main window: the clipboard's picture onto the canvas. A file list loads
// its first file as a drop does; a bitmap (PNG, else a DIB) loads as "剪贴板图片". With the
// focus in an edit box the key stays the edit box's, which pastes text.
#include <windows.h>

#include <string>
#include <vector>

#include "clipboard.h"
#include "editor_windows.h"
#include "gbk.h"

namespace zanvo::editor {
namespace {

HHOOK pasteHook;
bool pasting;

// The first name of a file list on the open clipboard, or the empty text.
Text FirstClipboardFile() {
  const std::vector<std::wstring> files = ClipboardFiles();
  return files.empty() ? Text() : FromWide(files.front());
}

// The picture on the open clipboard: PNG keeps transparency, so it comes first.
Bytes ClipboardPicture() {
  Bytes png = ClipboardPng();
  return png.empty() ? ClipboardBitmap() : png;
}

void PasteIntoCanvas(HWND main) {
  if (!OpenClipboard(main)) return;
  const Text file = FirstClipboardFile();
  Bytes picture = file.empty() ? ClipboardPicture() : Bytes();
  CloseClipboard();
  if (!file.empty()) {
    Event dropped;
    dropped.window = kMainWindow;
    dropped.unit = 拖放对象1;
    dropped.id = EventId::FilesDropped;
    dropped.text = file;
    DropPicture(dropped);
  } else if (!picture.empty()) {
    WriteProperty(kMainWindow, 主窗口, Prop::Caption, Text("剪贴板图片"));
    WriteProperty(kMainWindow, 图片框1, Prop::Picture, Value(std::move(picture)));
    WriteProperty(kMainWindow, 主窗口, Prop::Width, 705);
  }
}

// Sees every message the GUI thread takes from its queue, before the runtime's loop does.
LRESULT CALLBACK WatchForPaste(int code, WPARAM removed, LPARAM lp) {
  auto* msg = reinterpret_cast<MSG*>(lp);
  if (code == HC_ACTION && removed == PM_REMOVE && msg->message == WM_KEYDOWN && msg->wParam == 'V' &&
      GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && !pasting && IsWindowLoaded(kMainWindow)) {
    HWND main = WindowHandle(kMainWindow);
    if (main && GetAncestor(msg->hwnd, GA_ROOT) == main && IsWindowEnabled(main) && !FocusInEditBox()) {
      msg->message = WM_NULL;
      pasting = true;
      PasteIntoCanvas(main);
      pasting = false;
    }
  }
  return CallNextHookEx(pasteHook, code, removed, lp);
}

}  // namespace

bool FocusInEditBox() {
  wchar_t kind[16];
  HWND focus = GetFocus();
  return focus && GetClassNameW(focus, kind, 16) && lstrcmpiW(kind, L"Edit") == 0;
}

void PasteClipboardPicture() {
  if (HWND main = WindowHandle(kMainWindow)) PasteIntoCanvas(main);
}

void WatchPasteKey() {
  if (!pasteHook) pasteHook = SetWindowsHookExW(WH_GETMESSAGE, WatchForPaste, nullptr, GetCurrentThreadId());
}

}  // namespace zanvo::editor
