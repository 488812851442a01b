// Button: a native push button; Enter reaches a default button through the frame.
#include "kinds.h"

namespace zanvo {
namespace {

HWND Create(Unit& u, HWND parent) {
  DWORD style =
      (RecordOf<ButtonSettings>(u.def->s).defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | BS_CENTER | BS_VCENTER;
  if (u.def->flags & kTab) style |= WS_TABSTOP;
  return CreateChild(u, parent, L"BUTTON", style, 0, u.def->text);
}

void Command(Unit& u, WORD code) {
  if (code == BN_CLICKED) FireEvent(u, EventId::Clicked);
}

bool IsDefault(const Unit& u) { return RecordOf<ButtonSettings>(u.def->s).defaultButton; }

}  // namespace

const KindOps kButtonOps = {.create = Create, .command = Command, .clicksOnEnter = IsDefault};

}  // namespace zanvo
