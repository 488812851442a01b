// Inside the window runtime: live windows and units, and the interface of control kinds.
// Only runtime/frame and runtime/controls include this.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "dpi.h"
#include "native.h"
#include "window.h"

namespace zanvo {

struct LoadedWindow;

// Kind-specific state kept with a unit (the kind's own struct derives from this).
struct KindState {
  virtual ~KindState() = default;
};

struct Unit {
  LoadedWindow* window = nullptr;
  int index = 0;
  const UnitDef* def = nullptr;
  HWND hwnd = nullptr;  // none for invisible kinds and menu items
  UINT menuId = 0;
  Text tag;
  // The unit's own font; without one it uses the default GUI font.
  bool hasFont = false;
  LOGFONTW logFont{};
  OwnedFont font;
  std::unique_ptr<KindState> state;
};

struct LoadedWindow {
  int id = 0;
  const WindowDef* def = nullptr;
  HWND hwnd = nullptr;  // destroyed by DestroyLoaded, or with the others at exit
  OwnedMenu menu;       // until the window is created with it
  std::vector<Unit> units;
  bool modal = false;
  bool destroying = false;
  bool dead = false;
  bool showOnLoad = false;  // the stored visible flag when it was created
  bool shown = false;       // shown once already, by the load or by a handler
  int dpi = kBaseDpi;       // the DPI its pixels are at
  std::vector<std::pair<HWND, bool>> disabledByModal;
};

// What the runtime keeps of a definition: the common properties, which handlers may
// change while the window is not loaded and which the next load uses.
struct Stored {
  int left, top, width, height;
  unsigned flags;
  Text tag;
};

Stored* StoredOf(int window, int unit);
bool WindowKnown(int window);
bool WasEverLoaded(int window);
void RunModalLoop(LoadedWindow* w);
// The next message for a loop nested in the main loop; false when the nested loop ends:
// at the quit message, which is posted again for the main loop, or when no message can be
// read, which ends the main loop as a failure (-1) too.
bool NextMessageOfNestedLoop(MSG& msg);
void SetLoopRunning(bool running);
bool AnyWindowLoaded();
void CloseRequested(LoadedWindow* w);
void ShowFirstTime(LoadedWindow& w, int show);

// Focusable units of a window in Tab order, and the unit that has the focus, if any.
std::vector<Unit*> TabStops(LoadedWindow& w);
Unit* FocusedUnit(LoadedWindow& w);
// Keys pressed anywhere in `w` reach its KeyPressed binding, if it has one.
void WatchWindowKeysOf(const LoadedWindow& w);

// What the frame asks of a control kind. Null entries mean "nothing to do".
struct KindOps {
  HWND (*create)(Unit& u, HWND parent) = nullptr;
  bool (*read)(Unit& u, Prop p, Value& out) = nullptr;
  bool (*write)(Unit& u, Prop p, const Value& v) = nullptr;
  // As write, for a value the writer gave up: large contents may be moved out of it.
  bool (*take)(Unit& u, Prop p, Value& v) = nullptr;
  // Notifications from the native control, reflected from its parent.
  void (*command)(Unit& u, WORD code) = nullptr;
  LRESULT (*notify)(Unit& u, NMHDR* header) = nullptr;
  HBRUSH (*colour)(Unit& u, HDC dc) = nullptr;
  // Messages to the unit's own native window before the default handling; return true
  // when handled (result in *result).
  bool (*message)(Unit& u, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) = nullptr;
  void (*destroy)(Unit& u) = nullptr;
  // After the font changed.
  void (*fontChanged)(Unit& u) = nullptr;
  // Messages to the unit's window (its timer ticks, the window's new size); return true
  // when handled and no other unit nor the default handling should see it.
  bool (*windowMessage)(Unit& u, UINT m, WPARAM wp, LPARAM lp, LRESULT* result) = nullptr;
  // The focused unit takes the key itself: Enter or Esc instead of the window's rules for
  // them, any other key before the window's KeyPressed sees it (a list's arrow keys).
  bool (*wantsKey)(Unit& u, UINT key) = nullptr;
  // The focus arrived by Tab or Shift+Tab.
  void (*tabbedInto)(Unit& u) = nullptr;
  // Enter anywhere in the window clicks it (a default button).
  bool (*clicksOnEnter)(const Unit& u) = nullptr;
  // Draws what the unit shows into another device context, its client area placed at
  // `rc` there, with the code that paints it on the screen: for a unit lying over a
  // picture box, the box's composition.
  void (*drawInto)(Unit& u, HDC dc, const RECT& rc) = nullptr;
};

// The kinds a program uses are handed to the frame once at start-up (runtime/controls:
// UseControlKinds); a kind without operations behaves as an empty one.
struct KindRow {
  Kind kind;
  const KindOps* ops;
};
void UseKinds(const KindRow* rows, size_t count);
const KindOps& OpsOf(Kind kind);

// Fires the event bound to the unit, if any. The window may be gone afterwards:
// callers check WindowAlive before touching it again.
Reply FireEvent(Unit& u, EventId id, Event ev = Event());
bool WindowAlive(const LoadedWindow* w);

Unit* UnitFromHwnd(HWND hwnd);
void TagUnit(Unit& u, HWND hwnd);  // so that UnitFromHwnd finds it
void UntagUnit(HWND hwnd);
void AttachUnit(Unit& u, HWND hwnd);  // tags the native window and subclasses it
HFONT UnitFont(const Unit& u);        // the unit's font or the default GUI font

COLORREF ToColorRef(Colour c);

LoadedWindow* FindLoaded(int window);
// The unit of a loaded window, or the fatal error "指定窗口或窗口组件不存在或尚未载入".
Unit& LoadedUnitOrFatal(int window, int unit);

// The frame's window procedure pieces used by kinds that act as parents (group boxes).
bool ReflectToChild(UINT m, WPARAM wp, LPARAM lp, LRESULT* result);

}  // namespace zanvo
