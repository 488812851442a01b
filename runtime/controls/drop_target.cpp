// DropTarget: an invisible unit that receives what is dropped on a registered window.
#include "kinds.h"

namespace zanvo {
namespace {

struct DropState : KindState {
  bool accept[4] = {};  // text, HTML, URL, files
};

int Slot(Prop p) {
  switch (p) {
    case Prop::AcceptText: return 0;
    case Prop::AcceptHtml: return 1;
    case Prop::AcceptUrl: return 2;
    case Prop::AcceptFiles: return 3;
    default: return -1;
  }
}

HWND Create(Unit& u, HWND) {
  DropState& s = StateOf<DropState>(u);
  s.accept[0] = u.def->s.acceptText;
  s.accept[1] = u.def->s.acceptHtml;
  s.accept[2] = u.def->s.acceptUrl;
  s.accept[3] = u.def->s.acceptFiles;
  return nullptr;
}

bool Read(Unit& u, Prop p, Value& out) {
  int i = Slot(p);
  if (i < 0) return false;
  out = StateOf<DropState>(u).accept[i];
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  int i = Slot(p);
  if (i < 0) return false;
  StateOf<DropState>(u).accept[i] = AsBool(v);
  return true;
}

}  // namespace

const KindOps kDropTargetOps = {.create = Create, .read = Read, .write = Write};

}  // namespace zanvo
