// CommonDialog: an invisible unit that keeps the settings of a file dialog and, after
// the dialog, the chosen file name.
#include "kinds.h"

namespace zanvo {
namespace {

struct DialogState : KindState {
  Text fileName;
};

HWND Create(Unit& u, HWND) {
  StateOf<DialogState>(u);
  return nullptr;
}

bool Read(Unit& u, Prop p, Value& out) {
  if (p != Prop::FileName) return false;
  out = StateOf<DialogState>(u).fileName;
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  if (p != Prop::FileName) return false;
  StateOf<DialogState>(u).fileName = AsText(v);
  return true;
}

}  // namespace

const KindOps kCommonDialogOps = {.create = Create, .read = Read, .write = Write};

}  // namespace zanvo
