// ProgressBar: a native progress bar. Reading the position gives the written value
// (clamped to 0 … 32767); the bar shows it limited to its range.
#include "kinds.h"

namespace zanvo {
namespace {

struct ProgressState : KindState {
  int minimum = 0, maximum = 100, position = 0;
};

void ShowRange(Unit& u) {
  ProgressState& s = StateOf<ProgressState>(u);
  SendMessageW(u.hwnd, PBM_SETRANGE32, s.minimum, s.maximum);
}

void ShowPosition(Unit& u) {
  ProgressState& s = StateOf<ProgressState>(u);
  SendMessageW(u.hwnd, PBM_SETPOS, ClampInt(s.position, s.minimum, std::max(s.minimum, s.maximum)), 0);
}

HWND Create(Unit& u, HWND parent) {
  ProgressState& s = StateOf<ProgressState>(u);
  const ProgressBarSettings& set = RecordOf<ProgressBarSettings>(u.def->s);
  s.minimum = ClampInt(set.minimum, 0, 32767);
  s.maximum = ClampInt(set.maximum, 0, 32767);
  s.position = ClampInt(set.position, 0, 32767);
  DWORD style = 0, ex = 0;
  AddEdge(set.edge, &style, &ex);
  HWND h = CreateChild(u, parent, PROGRESS_CLASSW, style, ex, "");
  u.hwnd = h;
  ShowRange(u);
  ShowPosition(u);
  return h;
}

int* Field(ProgressState& s, Prop p) {
  switch (p) {
    case Prop::Minimum: return &s.minimum;
    case Prop::Maximum: return &s.maximum;
    case Prop::Position: return &s.position;
    default: return nullptr;
  }
}

bool Read(Unit& u, Prop p, Value& out) {
  int* f = Field(StateOf<ProgressState>(u), p);
  if (!f) return false;
  out = static_cast<int32_t>(*f);
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  int* f = Field(StateOf<ProgressState>(u), p);
  if (!f) return false;
  int value = ClampInt(AsInt(v), 0, 32767);
  // Handlers write the position on every timer tick; an unchanged one is not resent.
  if (*f == value) return true;
  *f = value;
  if (p != Prop::Position) ShowRange(u);
  ShowPosition(u);
  return true;
}

}  // namespace

const KindOps kProgressBarOps = {.create = Create, .read = Read, .write = Write};

}  // namespace zanvo
