// Loading, showing, closing and unloading windows; modal windows.
#include "fatal.h"
#include "messages.h"
#include "registry.h"

namespace zanvo {
namespace {

// Re-enables each window a modal load disabled, restoring the state it had then and skipping
// handles no longer valid; the cleared list makes a second call, as from UnloadWindow and then
// DestroyLoaded, do nothing.
void EnableOthers(LoadedWindow& w) {
  for (auto& [hwnd, wasEnabled] : w.disabledByModal)
    if (IsWindow(hwnd)) EnableWindow(hwnd, wasEnabled);
  w.disabledByModal.clear();
}

// Records every other live loaded window and whether it was enabled, disabling only those that
// were, so EnableOthers leaves an already disabled window disabled.
void DisableOthers(LoadedWindow& w) {
  for (auto& other : Windows().loaded) {
    if (other.get() == &w || !other->hwnd || other->dead) continue;
    bool enabled = IsWindowEnabled(other->hwnd);
    w.disabledByModal.emplace_back(other->hwnd, enabled);
    if (enabled) EnableWindow(other->hwnd, FALSE);
  }
}

int ShowCommand(const LoadedWindow& w) {
  switch (RecordOf<WindowSettings>(w.def->units[0].s).position) {
    case Place::Minimised: return SW_SHOWMINIMIZED;
    case Place::Maximised: return SW_SHOWMAXIMIZED;
    // Any other position, Centred among them, shows normally.
    default: return SW_SHOW;
  }
}

}  // namespace

// A window the user is meant to see comes up active, with the focus on its first stop,
// so that Esc, Enter and Tab work at once.
void ShowFirstTime(LoadedWindow& w, int show) {
  w.shown = true;
  ShowWindow(w.hwnd, show);
  SetForegroundWindow(w.hwnd);
  std::vector<Unit*> stops = TabStops(w);
  if (!stops.empty()) SetFocus(stops.front()->hwnd);
  if (Unit* focus = FocusedUnit(w)) FireEvent(*focus, EventId::GotFocus);
}

void DestroyLoaded(LoadedWindow* w) {
  // The dead flag lets this run once per window, even when it is reached again from a handler it
  // fires or from the posted unload message.
  if (!w || w->dead) return;
  w->dead = true;
  EnableOthers(*w);
  FireEvent(w->units[0], EventId::AboutToBeDestroyed);
  for (Unit& u : w->units) {
    const KindOps& ops = OpsOf(u.def->kind);
    if (ops.destroy) ops.destroy(u);
  }
  DestroyWindow(w->hwnd);
  w->hwnd = nullptr;
  // Fonts go only after the native windows that were given them are destroyed.
  for (Unit& u : w->units) u.font.reset();
  // The rest waits until no handler runs, for a handler of this window may still be on
  // the stack.
  auto& list = Windows().loaded;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == w) {
      Windows().graveyard.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  }
  // Before the main loop runs, as in the start window's Created handler, closing the last window
  // posts no quit.
  if (Windows().loopRunning && list.empty()) PostQuitMessage(0);
}

void RequestClose(LoadedWindow* w) {
  if (w->dead) return;
  Reply r = FireEvent(w->units[0], EventId::CanBeClosed);
  // Only Reply::False keeps the window; no handler (Reply::None) closes it.
  if (!WindowAlive(w) || r == Reply::False) return;
  DestroyLoaded(w);
}

void CloseRequested(LoadedWindow* w) { RequestClose(w); }

bool LoadWindow(int window, HWND owner, bool modal) {
  if (LoadedWindow* w = FindLoaded(window)) {
    // A window with an unload pending is destroyed at once and a fresh copy is made.
    if (!w->destroying) {
      if (IsIconic(w->hwnd))
        ShowWindow(w->hwnd, SW_RESTORE);
      else
        SetForegroundWindow(w->hwnd);
      return true;
    }
    DestroyLoaded(w);
  }
  if (!modal && owner && !IsWindow(owner)) return false;
  // CreateLoaded gives a modal window the hidden owner instead.
  if (modal) owner = nullptr;
  if (!CreateLoaded(window, owner, modal)) return false;
  LoadedWindow* w = FindLoaded(window);
  WatchWindowKeysOf(*w);
  FireEvent(w->units[0], EventId::Created);
  // Created may unload the window; the load still counts as done.
  if (!WindowAlive(w)) return true;
  if (w->showOnLoad) {
    if (w->shown)
      ShowWindow(w->hwnd, ShowCommand(*w));
    else
      ShowFirstTime(*w, ShowCommand(*w));
    if (!WindowAlive(w)) return true;
  }
  if (modal) {
    DisableOthers(*w);
    // Returns when the window is gone or a quit message arrives.
    RunModalLoop(w);
  }
  return true;
}

void UnloadWindow(int window, bool immediately) {
  LoadedWindow* w = FindLoaded(window);
  if (!w) FatalError(0, "指定窗口或窗口组件不存在或尚未载入");
  // Marks the window, so a later LoadWindow replaces it and kUnloadMessage destroys it.
  w->destroying = true;
  EnableOthers(*w);
  if (immediately)
    DestroyLoaded(w);
  else
    PostMessageW(w->hwnd, kUnloadMessage, 0, 0);
}

}  // namespace zanvo
