// The deliverable's window definitions, what handlers stored in them, and the loaded
// windows; lookups by identity and by native handle.
#include "registry.h"

#include <algorithm>

#include "fatal.h"
#include "program.h"

namespace zanvo {

namespace {
// Indexed by Kind and filled by UseKinds. A kind that has no row keeps a null entry.
const KindOps* g_kinds[static_cast<int>(Kind::Count)] = {};
}

void UseKinds(const KindRow* rows, size_t count) {
  // A later row for the same kind replaces an earlier one.
  for (size_t i = 0; i < count; ++i) g_kinds[static_cast<int>(rows[i].kind)] = rows[i].ops;
}

const KindOps& OpsOf(Kind kind) {
  // An unregistered kind gets this empty table, so callers must test each operation pointer before
  // calling it.
  static const KindOps none{};
  const KindOps* ops = g_kinds[static_cast<int>(kind)];
  return ops ? *ops : none;
}

Registry& Windows() {
  static Registry r;
  return r;
}

// The returned index serves both defs and stored, which RegisterWindows fills in the same order.
int DefIndex(int window) {
  const auto& defs = Windows().defs;
  for (size_t i = 0; i < defs.size(); ++i)
    if (defs[i]->id == window) return static_cast<int>(i);
  return -1;
}

void RegisterWindows(const WindowDef* const* defs, int count) {
  Registry& r = Windows();
  // Only pointers are kept, so the definitions must outlive the registry.
  r.defs.assign(defs, defs + count);
  r.stored.clear();
  for (int i = 0; i < count; ++i) {
    std::vector<Stored> s;
    for (int u = 0; u < defs[i]->count; ++u) {
      const UnitDef& d = defs[i]->units[u];
      // Every load starts from the definition's position, size and flags, with an empty Tag.
      s.push_back({d.left, d.top, d.width, d.height, d.flags, Text()});
    }
    r.stored.push_back(std::move(s));
  }
}

LoadedWindow* FindLoaded(int window) {
  for (auto& w : Windows().loaded)
    if (w->id == window && !w->dead) return w.get();
  return nullptr;
}

LoadedWindow* LoadedOfHwnd(HWND hwnd) {
  for (auto& w : Windows().loaded)
    if (w->hwnd == hwnd) return w.get();
  return nullptr;
}

bool WindowAlive(const LoadedWindow* w) {
  for (auto& x : Windows().loaded)
    if (x.get() == w) return !w->dead;
  return false;
}

bool IsWindowLoaded(int window) {
  bool loaded = false;
  // The loaded list belongs to the GUI thread, so the lookup runs there.
  RunOnGuiThread([&] { loaded = FindLoaded(window) != nullptr; });
  return loaded;
}

bool WasEverLoaded(int window) {
  const auto& ever = Windows().everLoaded;
  return std::find(ever.begin(), ever.end(), window) != ever.end();
}

bool WindowKnown(int window) { return DefIndex(window) >= 0; }

Stored* StoredOf(int window, int unit) {
  int di = DefIndex(window);
  if (di < 0 || unit < 0 || unit >= static_cast<int>(Windows().stored[di].size())) return nullptr;
  return &Windows().stored[di][unit];
}

Unit& LoadedUnitOrFatal(int window, int unit) {
  LoadedWindow* w = FindLoaded(window);
  if (!w || unit < 0 || unit >= static_cast<int>(w->units.size())) FatalError(0, "指定窗口或窗口组件不存在或尚未载入");
  return w->units[unit];
}

HWND WindowHandle(int window, int unit) {
  HWND hwnd = nullptr;
  RunOnGuiThread([&] { hwnd = LoadedUnitOrFatal(window, unit).hwnd; });
  return hwnd;
}

void RefreshWindow(int window, int unit) {
  HWND hwnd = nullptr;
  RunOnGuiThread([&] {
    LoadedWindow* w = FindLoaded(window);
    if (w && unit >= 0 && unit < static_cast<int>(w->units.size())) hwnd = w->units[unit].hwnd;
  });
  // The GUI thread only supplies the handle, and UpdateWindow then runs on the calling thread.
  if (hwnd) UpdateWindow(hwnd);
}

void SetLoopRunning(bool running) { Windows().loopRunning = running; }
// Windows marked dead still count until they leave the list.
bool AnyWindowLoaded() { return !Windows().loaded.empty(); }

}  // namespace zanvo
