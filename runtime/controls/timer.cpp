// Timer: a native timer of its window, one id per unit. Writes from other threads reach
// the GUI thread through the frame, so the timer and its ticks always live there. Under
// a test's clock the native timer rests and the unit ticks when that clock passes its
// due time, so that a test causes ticks by moving time instead of waiting for them.
#include <algorithm>
#include <mutex>
#include <vector>

#include "clock.h"
#include "kinds.h"

namespace zanvo {
namespace {

// Timer ids of a window: this plus the unit index.
constexpr UINT_PTR kFirstTimerId = 0x7000;

struct TimerState : KindState {
  int period = 0;
  bool onClock = false;  // following a test's clock instead of a native timer
  uint32_t due = 0;      // then: the clock reading of the next tick
};

// Live timer units, for the clock watcher, which runs on whichever thread moved the clock.
std::mutex g_liveLock;
std::vector<Unit*> g_live;

UINT_PTR TimerId(const Unit& u) { return kFirstTimerId + u.index; }

// Starts the period afresh, on a native timer or on a test's clock, whichever runs now.
void Apply(Unit& u, int period) {
  TimerState& s = StateOf<TimerState>(u);
  KillTimer(u.window->hwnd, TimerId(u));
  s.onClock = !StandardTicks();
  s.due = CurrentClock().tickCount() + static_cast<uint32_t>(period);
  if (period > 0 && !s.onClock) SetTimer(u.window->hwnd, TimerId(u), static_cast<UINT>(period), nullptr);
}

// After the clock was exchanged the period starts afresh on the new one; a native timer
// under the machine's clock runs on undisturbed.
void FollowExchange(Unit& u) {
  TimerState& s = StateOf<TimerState>(u);
  if (s.onClock || !StandardTicks()) Apply(u, s.period);
}

// True when a test's clock has passed the due time; the next tick is then due a period
// from now, so ticks missed while events waited collapse into one, as native ones do.
bool TickDue(Unit& u) {
  TimerState& s = StateOf<TimerState>(u);
  if (!s.onClock || s.period <= 0) return false;
  uint32_t now = CurrentClock().tickCount();
  if (static_cast<int32_t>(now - s.due) < 0) return false;
  s.due = now + static_cast<uint32_t>(s.period);
  return true;
}

// Timers are touched on the GUI thread only: from elsewhere the news is posted. An
// exchange on the GUI thread is followed at once, so no native tick comes after it.
void ClockChanged(bool exchanged) {
  bool onGuiThread = GetCurrentThreadId() == GuiThreadId();
  std::lock_guard<std::mutex> hold(g_liveLock);
  for (Unit* u : g_live) {
    if (onGuiThread && exchanged)
      FollowExchange(*u);
    else
      PostMessageW(u->window->hwnd, kClockMovedMessage, TimerId(*u), exchanged);
  }
}

HWND Create(Unit& u, HWND) {
  TimerState& s = StateOf<TimerState>(u);
  int period = RecordOf<TimerSettings>(u.def->s).period;
  s.period = period < 0 ? 0 : period;
  SetClockWatcher(ClockChanged);
  {
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_live.push_back(&u);
  }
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

bool Tick(Unit& u, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  if ((m != WM_TIMER && m != kClockMovedMessage) || wp != TimerId(u)) return false;
  *result = 0;
  if (m == WM_TIMER)
    FireEvent(u, EventId::Periodic);
  else if (lp)
    FollowExchange(u);
  else if (TickDue(u))
    FireEvent(u, EventId::Periodic);
  return true;
}

void Destroy(Unit& u) {
  {
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_live.erase(std::remove(g_live.begin(), g_live.end(), &u), g_live.end());
  }
  KillTimer(u.window->hwnd, TimerId(u));
}

}  // namespace

const KindOps kTimerOps = {.create = Create, .read = Read, .write = Write, .destroy = Destroy, .windowMessage = Tick};

}  // namespace zanvo
