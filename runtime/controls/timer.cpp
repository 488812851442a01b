// Timer: a native timer of its window. A period written from another thread is carried
// to the GUI thread, which owns the timer, so the ticks always run there.
#include "kinds.h"

namespace zanvo {
namespace {

const UINT kSetPeriod = WM_APP + 0x61;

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
  if (GetCurrentThreadId() == GuiThreadId()) Apply(u, period);
  else PostMessageW(u.window->hwnd, kSetPeriod, TimerId(u), period);
  return true;
}

void Destroy(Unit& u) { KillTimer(u.window->hwnd, TimerId(u)); }

}  // namespace

// The window procedure hands the posted period back here.
bool ApplyPostedTimerPeriod(LoadedWindow& w, UINT m, WPARAM wp, LPARAM lp) {
  if (m != kSetPeriod) return false;
  size_t i = wp - kFirstTimerId;
  if (i < w.units.size() && w.units[i].def->kind == Kind::Timer) {
    Unit& u = w.units[i];
    if (StateOf<TimerState>(u).period == lp) Apply(u, static_cast<int>(lp));
  }
  return true;
}

const KindOps kTimerOps = {.create = Create, .read = Read, .write = Write, .destroy = Destroy};

}  // namespace zanvo
