// CheckBox: a native automatic check box; writing checked fires nothing.
#include "kinds.h"

namespace zanvo {
namespace {

// BM_SETCHECK sets the state from the settings record without sending BN_CLICKED, so creating the
// box fires no Clicked event.
HWND Create(Unit& u, HWND parent) {
  DWORD style = BS_AUTOCHECKBOX | BS_MULTILINE | BS_LEFT | BS_VCENTER;
  if (u.def->flags & kTab) style |= WS_TABSTOP;
  HWND h = CreateChild(u, parent, L"BUTTON", style, 0, u.def->text);
  SendMessageW(h, BM_SETCHECK, RecordOf<CheckBoxSettings>(u.def->s).checked ? BST_CHECKED : BST_UNCHECKED, 0);
  return h;
}

bool Read(Unit& u, Prop p, Value& out) {
  if (p != Prop::Checked) return false;
  // Only BST_CHECKED reads as true; an indeterminate state reads as false.
  out = SendMessageW(u.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  if (p != Prop::Checked) return false;
  const WPARAM state = AsBool(v) ? BST_CHECKED : BST_UNCHECKED;
  // The control is sent BM_SETCHECK only when its state differs, so writing the current value back
  // changes nothing.
  if (static_cast<WPARAM>(SendMessageW(u.hwnd, BM_GETCHECK, 0, 0)) != state)
    SendMessageW(u.hwnd, BM_SETCHECK, state, 0);
  return true;
}

void Command(Unit& u, WORD code) {
  if (code == BN_CLICKED) FireEvent(u, EventId::Clicked);
}

}  // namespace

// Checked is the one property this kind reads or writes; Read and Write answer false for any
// other.
const KindOps kCheckBoxOps = {.create = Create, .read = Read, .write = Write, .command = Command};

}  // namespace zanvo
