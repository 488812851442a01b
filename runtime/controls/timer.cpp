// Timer: a native timer of its window, one id per unit. Writes from other threads reach
// the GUI thread through the frame, so the timer and its ticks always live there.
#include "kinds.h"

namespace zanvo {
namespace {

// Timer ids of a window: this plus the unit index.
constexpr UINT_PTR kFirstTimerId = 0x7000;

struct TimerState : KindState {
  int period = 0;
};

UINT_PTR TimerId(const Unit& u) { return kFirstTimerId + u.index; }

void Apply(Unit& u, int period) {
  KillTimer(u.window->hwnd, TimerId(u));
  if (period > 0) SetTimer(u.window->hwnd, TimerId(u), static_cast<UINT>(period), nullptr);
}

HWND Create(Unit& u, HWND) {
  TimerState& s = StateOf<TimerState>(u);
  s.period = u.def->s.period < 0 ? 0 : u.def->s.period;
  Apply(u, s.period);
  return nullptr;
}

bool Read(Unit& u, Prop p, Value& out) {
  if (p != Prop::Period) return false;
  out = static_cast<int32_t>(StateOf<TimerState>(u).period);
  return true;
}

bool Write(Unit& u, Prop p, const Value& v) {
  if (p != Prop::Period) return false;
  TimerState& s = StateOf<TimerState>(u);
  int period = AsInt(v) < 0 ? 0 : AsInt(v);
  if (period == s.period) return true;
  s.period = period;
  Apply(u, period);
  return true;
}

bool Tick(Unit& u, UINT m, WPARAM wp, LPARAM, LRESULT* result) {
  if (m != WM_TIMER || wp != TimerId(u)) return false;
  FireEvent(u, EventId::Periodic);
  *result = 0;
  return true;
}

void Destroy(Unit& u) { KillTimer(u.window->hwnd, TimerId(u)); }

}  // namespace

const KindOps kTimerOps = {.create = Create, .read = Read, .write = Write, .destroy = Destroy, .windowMessage = Tick};

}  // namespace zanvo
