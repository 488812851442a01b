// GroupBox: a native group box that is also the parent of the controls inside it.
#include "kinds.h"

namespace zanvo {
namespace {

HWND Create(Unit& u, HWND parent) {
  return CreateChild(u, parent, L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, 0, u.def->text);
}

// The native group box paints only its frame and caption; the inside is ours.
bool Message(Unit& u, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
  if (m != WM_ERASEBKGND) return false;
  RECT rc;
  GetClientRect(u.hwnd, &rc);
  FillRect(reinterpret_cast<HDC>(wp), &rc, GetSysColorBrush(COLOR_BTNFACE));
  *result = 1;
  return true;
}

}  // namespace

const KindOps kGroupBoxOps = {.create = Create, .message = Message};

}  // namespace zanvo
