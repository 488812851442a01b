// The canvas's context menu: the right button on the canvas or a caption, or Shift+F10 and
// the menu key while the focus is in no edit box. Its commands are those of the buttons
// and keys, plus 另存为… and, on a caption, 描边; 撤销 and 重做 come first.
#include <windows.h>

#include "editor_windows.h"

namespace zanvo::editor {
namespace {

enum Command : UINT { kCopy = 1, kPaste, kSave, kSaveAs, kSaveAnimation, kOutline, kUndo, kRedo };

bool menuOpen;  // the menu key pressed again while it is open leaves it to the menu

bool IsOverlay(int unit) { return unit == wb1 || unit == wb2 || unit == wb3; }

HMENU BuildMenu(int overlay) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  AppendMenuW(menu, MF_STRING | (CanUndoCanvas() ? MF_ENABLED : MF_GRAYED), kUndo, L"撤销");
  AppendMenuW(menu, MF_STRING | (CanRedoCanvas() ? MF_ENABLED : MF_GRAYED), kRedo, L"重做");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCopy, L"复制");
  AppendMenuW(menu, MF_STRING, kPaste, L"粘贴");
  AppendMenuW(menu, MF_STRING, kSave, L"保存");
  AppendMenuW(menu, MF_STRING, kSaveAs, L"另存为…");
  AppendMenuW(menu, MF_STRING | (CanvasPlaysAnimation() ? MF_ENABLED : MF_GRAYED), kSaveAnimation, L"保存为动图");
  if (IsOverlay(overlay)) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    const bool outlined = ReadBool(kMainWindow, overlay, Prop::Outline);
    AppendMenuW(menu, MF_STRING | (outlined ? MF_CHECKED : MF_UNCHECKED), kOutline, L"描边");
  }
  return menu;
}

void Run(UINT command, int overlay) {
  // What lay under the menu is painted again before anything captures the canvas.
  ProcessEvents();
  const Event none{};
  switch (command) {
    case kCopy: CopyCanvas(none); break;
    case kPaste: PasteClipboardPicture(); break;
    case kSave: SaveCanvas(none); break;
    case kSaveAs: SaveCanvasAs(none); break;
    case kSaveAnimation: SaveAnimation(none); break;
    case kOutline:
      WriteProperty(kMainWindow, overlay, Prop::Outline, !ReadBool(kMainWindow, overlay, Prop::Outline));
      RecordCanvas();
      break;
    case kUndo: UndoCanvas(); break;
    case kRedo: RedoCanvas(); break;
  }
}

// `overlay` is the caption under the pointer, or any other unit for the canvas.
void ShowMenu(int overlay, POINT screen) {
  HWND main = WindowHandle(kMainWindow);
  HMENU menu = BuildMenu(overlay);
  if (!main || !menu) return;
  menuOpen = true;
  const UINT command =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, main, nullptr);
  menuOpen = false;
  DestroyMenu(menu);
  // A handler resuming after its window closed stops quietly.
  if (command && IsWindowLoaded(kMainWindow)) Run(command, overlay);
}

}  // namespace

// At the pointer where the button was let go (on the screen, in its own pixels).
Reply ShowCanvasMenu(const Event& e) {
  const DWORD at = GetMessagePos();
  ShowMenu(e.unit, POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))});
  return Reply::None;
}

// From the keyboard the menu opens at the canvas's corner.
void ShowCanvasMenuFromKeys() {
  if (menuOpen) return;
  POINT corner{4, 4};
  ClientToScreen(WindowHandle(kMainWindow, 图片框1), &corner);
  ShowMenu(图片框1, corner);
}

}  // namespace zanvo::editor
