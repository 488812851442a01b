// Ctrl+V in the main window (and the canvas's undo keys): the clipboard's picture onto the canvas. A file list loads
// its first file as a drop does; a bitmap (PNG, else a DIB) loads as "剪贴板图片". With the
// focus in an edit box the key stays the edit box's, which pastes text: the runtime passes
// the window only the keys no text field takes.
#include <windows.h>

#include <string>
#include <vector>

#include "clipboard.h"
#include "editor_windows.h"
#include "gbk.h"

namespace zanvo::editor {
namespace {

// The first name of a file list on the open clipboard, or the empty text.
Text FirstClipboardFile() {
  const std::vector<std::wstring> files = ClipboardFiles();
  return files.empty() ? Text() : PathFromWide(files.front());
}

void PasteIntoCanvas(HWND main) {
  Text file;
  Bytes picture;
  {
    const ClipboardOpen clipboard(main);
    if (!clipboard.opened()) return;
    file = FirstClipboardFile();
    if (file.empty()) picture = ClipboardPicture();
  }
  if (!file.empty()) {
    ShowLocalPicture(file);
  } else if (!picture.empty()) {
    WriteProperty(kMainWindow, 主窗口, Prop::Caption, Text("剪贴板图片"));
    WriteProperty(kMainWindow, 图片框1, Prop::Picture, Value(std::move(picture)));
    WriteProperty(kMainWindow, 主窗口, Prop::Width, 705);
    RecordCanvasPicture();
  }
}

}  // namespace

void PasteClipboardPicture() {
  if (HWND main = WindowHandle(kMainWindow)) PasteIntoCanvas(main);
}

Reply ShortcutKey(const Event& e) {
  const bool ctrl = e.keys & kCtrlKey, shift = e.keys & kShiftKey, alt = e.keys & kAltKey;
  if (e.key == 'V' && ctrl && !alt) {
    PasteClipboardPicture();
    return Reply::False;
  }
  if (ctrl && !alt && (e.key == 'Z' || e.key == 'Y')) {
    if (e.key == 'Y' || shift)
      RedoCanvas();
    else
      UndoCanvas();
    return Reply::False;
  }
  if (e.key == VK_APPS || (e.key == VK_F10 && shift)) {
    ShowCanvasMenuFromKeys();
    return Reply::False;
  }
  return FrameFromKeys(e);
}

}  // namespace zanvo::editor
