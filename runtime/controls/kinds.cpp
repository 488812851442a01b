// The control kinds the frame knows, one file each.
#include "kinds.h"

namespace zanvo {

const KindOps& OpsOf(Kind kind) {
  static const KindOps none{};
  switch (kind) {
    case Kind::Button: return kButtonOps;
    case Kind::Label: return kLabelOps;
    case Kind::EditBox: return kEditBoxOps;
    case Kind::CheckBox: return kCheckBoxOps;
    case Kind::ComboBox: return kComboBoxOps;
    case Kind::GroupBox: return kGroupBoxOps;
    case Kind::PictureBox: return kPictureBoxOps;
    case Kind::TransparentLabel: return kTransparentLabelOps;
    case Kind::ColourPicker: return kColourPickerOps;
    case Kind::Timer: return kTimerOps;
    case Kind::StatusBar: return kStatusBarOps;
    case Kind::ProgressBar: return kProgressBarOps;
    case Kind::DropTarget: return kDropTargetOps;
    case Kind::CommonDialog: return kCommonDialogOps;
    default: return none;
  }
}

HWND CreateChild(Unit& u, HWND parent, const wchar_t* cls, DWORD style, DWORD exStyle, const Text& text) {
  return CreateWindowExW(exStyle, cls, ToWide(text).c_str(), WS_CHILD | WS_CLIPSIBLINGS | style, u.def->left,
                         u.def->top, u.def->width, u.def->height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(u.index + 1000)), RuntimeModule(), nullptr);
}

void RegisterKindClass(const wchar_t* name, WNDPROC proc, UINT style) {
  WNDCLASSW wc = {};
  if (GetClassInfoW(RuntimeModule(), name, &wc)) return;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = RuntimeModule();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

HBRUSH BrushFor(Colour c, HBRUSH* cache, Colour* cachedColour) {
  if (*cache && *cachedColour == c) return *cache;
  if (*cache) DeleteObject(*cache);
  *cachedColour = c;
  *cache = CreateSolidBrush(ToColorRef(c));
  return *cache;
}

}  // namespace zanvo
