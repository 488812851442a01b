// Loading, closing and unloading windows; the runtime's window class and event dispatch.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "allocation.h"
#include "fatal.h"
#include "gbk.h"
#include "program.h"
#include "unit.h"

namespace zanvo {
namespace {

// Process-wide state behind rt(): defs and stored share an index (DefIndex), loaded owns live
// windows until DestroyLoaded moves them to the graveyard, and handlerDepth counts running
// handlers, so a window destroyed inside one is freed only after the outermost handler returns.
struct Runtime {
  std::vector<const WindowDef*> defs;
  std::vector<std::vector<Stored>> stored;
  std::vector<std::unique_ptr<LoadedWindow>> loaded;
  std::vector<std::unique_ptr<LoadedWindow>> graveyard;  // freed when no handler runs
  std::vector<int> everLoaded;
  int handlerDepth = 0;
  bool loopRunning = false;
};

Runtime& rt() {
  static Runtime r;
  return r;
}

const wchar_t kWindowClass[] = L"WTWindow";
const wchar_t kUnitProp[] = L"ZanvoUnit";
const UINT kUnloadMessage = WM_APP + 0x52;
// Menu command ids are this plus the unit's index: unit 7's item sends 107, and FireMenu subtracts
// to find the unit.
const UINT kFirstMenuId = 100;

int DefIndex(int window) {
  for (size_t i = 0; i < rt().defs.size(); ++i)
    if (rt().defs[i]->id == window) return static_cast<int>(i);
  return -1;
}

// Only at depth 0, because callers of FireEvent may still hold a Unit& or LoadedWindow* into a
// window that the handler destroyed.
void ReleaseGraveyard() {
  if (rt().handlerDepth == 0) rt().graveyard.clear();
}

void ReleaseWindowData() {
  for (auto& w : rt().loaded)
    if (w->hwnd) DestroyWindow(w->hwnd);
  rt().loaded.clear();
}

// Border code 0 gives a frameless popup, 1 and 5 a sizable frame, 3 a sizable tool window, 4 a
// fixed tool window and any other code a fixed dialog frame; 5 and 6 add the sunken client edge. A
// caption bar needs a frame and either a non-empty caption or a control box.
DWORD WindowStyle(const Settings& s, const char* caption, DWORD* exStyle) {
  DWORD style = WS_CLIPCHILDREN;
  *exStyle = 0;
  bool titled = (caption && *caption) || s.controlBox;
  switch (s.border) {
    case 0: style |= WS_POPUP; break;
    case 1: case 5: style |= WS_THICKFRAME; break;
    case 3: style |= WS_THICKFRAME; *exStyle |= WS_EX_TOOLWINDOW; break;
    case 4: style |= WS_DLGFRAME | WS_BORDER; *exStyle |= WS_EX_TOOLWINDOW; break;
    default: style |= WS_BORDER | WS_DLGFRAME; break;
  }
  if (s.border == 5 || s.border == 6) *exStyle |= WS_EX_CLIENTEDGE;
  if (s.border != 0 && titled) style |= WS_CAPTION;
  if (s.controlBox) style |= WS_SYSMENU;
  if (s.minimiseBox) style |= WS_MINIMIZEBOX;
  if (s.maximiseBox) style |= WS_MAXIMIZEBOX;
  return style;
}

// Menu items form a flat run in unit order with levels clamped to 0..2; menus[level] is where the
// next item of that level goes, and an item followed by a deeper item becomes a popup that sets
// menus[level + 1]. Levels 0,1,1,0,1 give two bar entries, each opening a popup holding the items
// after it.
void BuildMenu(LoadedWindow& w) {
  HMENU menus[4] = {};
  for (Unit& u : w.units) {
    if (u.def->kind != Kind::MenuItem) continue;
    if (!w.menu) w.menu = menus[0] = CreateMenu();
  }
  if (!w.menu) return;
  const int n = static_cast<int>(w.units.size());
  for (int i = 0; i < n; ++i) {
    Unit& u = w.units[i];
    if (u.def->kind != Kind::MenuItem) continue;
    int level = std::clamp(u.def->s.level, 0, 2);
    HMENU into = menus[level];
    if (!into || (u.def->flags & kHidden)) continue;
    bool opensMore = i + 1 < n && w.units[i + 1].def->kind == Kind::MenuItem &&
                     w.units[i + 1].def->s.level > level;
    u.menuId = kFirstMenuId + i;
    std::wstring caption = ToWide(u.def->text);
    UINT flags = MF_STRING;
    if (u.def->flags & kDisabled) flags |= MF_GRAYED;
    if (u.def->flags & kChecked) flags |= MF_CHECKED;
    if (Text(u.def->text) == Text("-")) {
      AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
    } else if (opensMore) {
      HMENU sub = CreatePopupMenu();
      AppendMenuW(into, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), caption.c_str());
      menus[level + 1] = sub;
    } else {
      AppendMenuW(into, flags, u.menuId, caption.c_str());
    }
  }
}

// Null when the named parent does not exist or has no native window yet; CreateControls then waits
// for a later pass.
HWND ParentHwnd(LoadedWindow& w, const UnitDef& d) {
  if (!d.parent || !*d.parent) return w.hwnd;
  Unit* p = FindUnit(&w, d.parent);
  return p ? p->hwnd : nullptr;
}

// Unit 0, the window, starts done. Passes repeat while one created something, so a unit whose
// parent never gets a native window stays uncreated and the loop still ends.
void CreateControls(LoadedWindow& w) {
  // Children of group boxes may come before their group box in the table; each pass
  // creates what has its parent, keeping definition order among siblings.
  std::vector<bool> done(w.units.size(), false);
  done[0] = true;
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t i = 1; i < w.units.size(); ++i) {
      Unit& u = w.units[i];
      if (done[i]) continue;
      if (u.def->kind == Kind::MenuItem) { done[i] = true; continue; }
      HWND parent = ParentHwnd(w, *u.def);
      if (!parent) continue;
      const KindOps& ops = OpsOf(u.def->kind);
      if (ops.create) {
        u.hwnd = ops.create(u, parent);
        if (u.hwnd) {
          AttachUnit(u, u.hwnd);
          SendMessageW(u.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(UnitFont(u)), FALSE);
        }
      }
      done[i] = progress = true;
    }
  }
}

// The LOGFONTW stays in the unit beside the created font; without a spec the unit uses the default
// GUI font. lstrcpynW cuts the face to LF_FACESIZE - 1 characters plus the terminator.
void ApplyDefinitionFont(Unit& u) {
  const FontSpec* f = u.def->s.font;
  if (!f) return;
  LOGFONTW lf{};
  lf.lfHeight = f->height;
  lf.lfWeight = f->weight;
  lf.lfItalic = f->italic;
  lf.lfUnderline = f->underline;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = PROOF_QUALITY;
  std::wstring face = ToWide(f->face);
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  u.logFont = lf;
  u.hasFont = true;
  u.font = CreateFontObject(lf);
}

// Restores the states DisableOthers recorded and skips windows already destroyed; the clear makes
// a second call, from UnloadWindow and then DestroyLoaded, do nothing.
void EnableOthers(LoadedWindow& w) {
  for (auto& [hwnd, wasEnabled] : w.disabledByModal)
    if (IsWindow(hwnd)) EnableWindow(hwnd, wasEnabled);
  w.disabledByModal.clear();
}

// The prior state is recorded before disabling, so a window that was already disabled stays
// disabled when EnableOthers restores.
void DisableOthers(LoadedWindow& w) {
  for (auto& other : rt().loaded) {
    if (other.get() == &w || !other->hwnd || other->dead) continue;
    bool enabled = IsWindowEnabled(other->hwnd);
    w.disabledByModal.emplace_back(other->hwnd, enabled);
    if (enabled) EnableWindow(other->hwnd, FALSE);
  }
}

// What a window owns besides its native window: the units' fonts, and the menu while no
// window has taken it over.
void ReleaseNative(LoadedWindow& w) {
  for (Unit& u : w.units)
    if (u.font) {
      DeleteFontObject(u.font);
      u.font = nullptr;
    }
  if (w.menu && !w.hwnd) DestroyMenu(w.menu);
  w.menu = nullptr;
}

// The dead flag turns a repeated call, including one from the AboutToBeDestroyed handler, into a
// no-op. The handler runs while the native window and units still exist; then kinds release their
// state, the native window goes, and the object moves to the graveyard instead of being freed.
void DestroyLoaded(LoadedWindow* w) {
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
  ReleaseNative(*w);
  auto& list = rt().loaded;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == w) {
      rt().graveyard.push_back(std::move(*it));
      list.erase(it);
      break;
    }
  }
  // The last window quits the main loop only once that loop runs; an empty list during start-up
  // does not.
  if (rt().loopRunning && list.empty()) PostQuitMessage(0);
}

void RequestClose(LoadedWindow* w) {
  if (w->dead) return;
  Reply r = FireEvent(w->units[0], EventId::CanBeClosed);
  // A False reply keeps the window; the handler may also have unloaded it already.
  if (!WindowAlive(w) || r == Reply::False) return;
  DestroyLoaded(w);
}

LoadedWindow* LoadedOfHwnd(HWND hwnd) {
  for (auto& w : rt().loaded)
    if (w->hwnd == hwnd) return w.get();
  return nullptr;
}

// Ids below kFirstMenuId would wrap the unsigned subtraction, so the first test rejects them; ids
// past the units, or of units of other kinds, are ignored.
void FireMenu(LoadedWindow& w, UINT id) {
  size_t i = id - kFirstMenuId;
  if (id >= kFirstMenuId && i < w.units.size() && w.units[i].def->kind == Kind::MenuItem)
    FireEvent(w.units[i], EventId::Selected);
}

LRESULT HandleWindowMessage(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  LoadedWindow* w = LoadedOfHwnd(hwnd);
  LRESULT result = 0;
  // A child's notification to its parent goes to the child's kind first; a handled one skips the
  // cases below.
  if (w && ReflectToChild(m, wp, lp, &result)) return result;
  if (w) {
    switch (m) {
      case WM_CLOSE:
        RequestClose(w);
        return 0;
      case WM_QUERYENDSESSION: {
        // Session end asks CanBeClosed but never destroys the window; any answer but False lets
        // the session end.
        Reply r = FireEvent(w->units[0], EventId::CanBeClosed);
        return r != Reply::False;
      }
      case WM_COMMAND:
        // Menu commands only: a control notification carries its handle in lp, and an accelerator
        // has 1 in the high word.
        if (lp == 0 && HIWORD(wp) == 0) FireMenu(*w, LOWORD(wp));
        return 0;
      case WM_TIMER: {
        size_t i = wp - kFirstTimerId;
        if (wp >= kFirstTimerId && i < w->units.size()) FireEvent(w->units[i], EventId::Periodic);
        return 0;
      }
      case WM_ERASEBKGND: {
        RECT rc;
        GetClientRect(hwnd, &rc);
        Colour bg = w->def->units[0].s.background;
        // The colour comes from the window's definition; a custom brush is created and deleted on
        // each erase, while the system colour brush is never deleted. Returning 1 marks the
        // background as erased.
        HBRUSH b = bg == kDefaultColour ? GetSysColorBrush(COLOR_BTNFACE) : CreateSolidBrush(ToColorRef(bg));
        FillRect(reinterpret_cast<HDC>(wp), &rc, b);
        if (!(bg == kDefaultColour)) DeleteObject(b);
        return 1;
      }
      case WM_SIZE:
        for (Unit& u : w->units)
          if (u.def->kind == Kind::StatusBar && u.hwnd) SendMessageW(u.hwnd, WM_SIZE, 0, 0);
        break;
      default:
        if (ApplyPostedTimerPeriod(*w, m, wp, lp)) return 0;
        if (m == kUnloadMessage) {
          if (w->destroying) DestroyLoaded(w);
          return 0;
        }
    }
  }
  return DefWindowProcW(hwnd, m, wp, lp);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  return GuardAllocation([&] { return HandleWindowMessage(hwnd, m, wp, lp); });
}

void RegisterWindowClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSW wc = {};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = RuntimeModule();
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.lpszClassName = kWindowClass;
  wc.hIcon = LoadIconW(RuntimeModule(), MAKEINTRESOURCEW(1));
  RegisterClassW(&wc);
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  RegisterWindowDataRelease(ReleaseWindowData);
}

// The window joins the loaded list before its native window exists and is popped again if creation
// fails; messages during CreateWindowExW get only the default handling, because w->hwnd is set
// after it returns.
bool CreateLoaded(int window, HWND owner, bool modal) {
  int di = DefIndex(window);
  if (di < 0) return false;
  const WindowDef* def = rt().defs[di];
  const Stored& st = rt().stored[di][0];
  const UnitDef& wd = def->units[0];
  RegisterWindowClass();

  auto lw = std::make_unique<LoadedWindow>();
  LoadedWindow* w = lw.get();
  w->id = window;
  w->def = def;
  w->modal = modal;
  w->units.resize(def->count);
  for (int i = 0; i < def->count; ++i) {
    Unit& u = w->units[i];
    u.window = w;
    u.index = i;
    u.def = &def->units[i];
    u.tag = rt().stored[di][i].tag;
    ApplyDefinitionFont(u);
  }
  rt().loaded.push_back(std::move(lw));
  BuildMenu(*w);

  DWORD ex = 0;
  DWORD style = WindowStyle(wd.s, wd.text, &ex);
  int x = st.left, y = st.top;
  // Position 1 centres the window by its stored size: 400x300 on a 1920x1080 screen lands at (760,
  // 390).
  if (wd.s.position == 1) {
    x = (GetSystemMetrics(SM_CXSCREEN) - st.width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - st.height) / 2;
  }
  HWND ownerHwnd = owner;
  // An owned top-level window gets no taskbar button, so modal windows and unowned ones kept out
  // of the taskbar take the hidden owner.
  if (modal || (!owner && !wd.s.showInTaskbar)) ownerHwnd = HiddenOwnerWindow();
  w->hwnd = CreateWindowExW(ex, kWindowClass, ToWide(wd.text).c_str(), style, x, y, st.width, st.height,
                            ownerHwnd, w->menu, RuntimeModule(), nullptr);
  if (!w->hwnd) {
    ReleaseNative(*w);
    rt().loaded.pop_back();
    return false;
  }
  if (!wd.s.movable) DeleteMenu(GetSystemMenu(w->hwnd, FALSE), SC_MOVE, MF_BYCOMMAND);
  w->units[0].hwnd = w->hwnd;
  SetPropW(w->hwnd, kUnitProp, &w->units[0]);
  CreateControls(*w);
  // The stored geometry and flags, as handlers may have changed them before this load.
  for (int i = 1; i < def->count; ++i) {
    Unit& u = w->units[i];
    const Stored& s = rt().stored[di][i];
    if (!u.hwnd) continue;
    const UnitDef& d = *u.def;
    if (s.left != d.left || s.top != d.top || s.width != d.width || s.height != d.height)
      SetWindowPos(u.hwnd, nullptr, s.left, s.top, s.width, s.height, SWP_NOZORDER | SWP_NOACTIVATE);
    // The enabled state is always set from the stored flags, but visibility only turns on, never
    // off.
    EnableWindow(u.hwnd, !(s.flags & kDisabled));
    if (s.flags & kVisible) ShowWindow(u.hwnd, SW_SHOWNA);
  }
  if (st.flags & kDisabled) EnableWindow(w->hwnd, FALSE);
  // Only recorded here; LoadWindow shows the window after the Created handler has run.
  w->showOnLoad = (st.flags & kVisible) != 0;
  if (std::find(rt().everLoaded.begin(), rt().everLoaded.end(), window) == rt().everLoaded.end())
    rt().everLoaded.push_back(window);
  return true;
}

}  // namespace

// A window the user is meant to see comes up active, with the focus on its first stop,
// so that Esc, Enter and Tab work at once.
void ShowFirstTime(LoadedWindow& w, int show) {
  // Set first, so any later show of this window in LoadWindow is a plain ShowWindow.
  w.shown = true;
  ShowWindow(w.hwnd, show);
  SetForegroundWindow(w.hwnd);
  std::vector<Unit*> stops = TabStops(w);
  if (!stops.empty()) SetFocus(stops.front()->hwnd);
  // The GotFocus handler runs last and may unload the window.
  if (Unit* focus = FocusedUnit(w)) FireEvent(*focus, EventId::GotFocus);
}

void RegisterWindows(const WindowDef* const* defs, int count) {
  rt().defs.assign(defs, defs + count);
  rt().stored.clear();
  for (int i = 0; i < count; ++i) {
    std::vector<Stored> s;
    for (int u = 0; u < defs[i]->count; ++u) {
      const UnitDef& d = defs[i]->units[u];
      s.push_back({d.left, d.top, d.width, d.height, d.flags, Text()});
    }
    rt().stored.push_back(std::move(s));
  }
}

LoadedWindow* FindLoaded(int window) {
  for (auto& w : rt().loaded)
    if (w->id == window && !w->dead) return w.get();
  return nullptr;
}

Unit* FindUnit(LoadedWindow* w, const char* name) {
  if (!w || !name) return nullptr;
  for (Unit& u : w->units)
    if (u.index > 0 && Text(u.def->name) == Text(name)) return &u;
  return nullptr;
}

bool WindowAlive(const LoadedWindow* w) {
  // The pointer is read only after it matches a loaded entry, so a freed window gives false
  // without being touched.
  for (auto& x : rt().loaded)
    if (x.get() == w) return !w->dead;
  return false;
}

bool IsWindowLoaded(int window) {
  bool loaded = false;
  RunOnGuiThread([&] { loaded = FindLoaded(window) != nullptr; });
  return loaded;
}

bool WasEverLoaded(int window) {
  return std::find(rt().everLoaded.begin(), rt().everLoaded.end(), window) != rt().everLoaded.end();
}

bool WindowKnown(int window) { return DefIndex(window) >= 0; }

// The stored common properties of an unloaded window's unit, or null.
Stored* StoredOf(int window, int unit) {
  int di = DefIndex(window);
  if (di < 0 || unit < 0 || unit >= static_cast<int>(rt().stored[di].size())) return nullptr;
  return &rt().stored[di][unit];
}

// Only the first binding with this id and a handler runs; Reply::None means none did.
Reply FireEvent(Unit& u, EventId id, Event ev) {
  for (const Binding& b : u.def->on) {
    if (b.id != id || !b.handler) continue;
    ev.window = u.window->id;
    ev.unit = u.index;
    ev.id = id;
    ++rt().handlerDepth;
    Reply r = GuardAllocation([&] { return b.handler(ev); });
    --rt().handlerDepth;
    ReleaseGraveyard();
    return r;
  }
  return Reply::None;
}

Unit* UnitFromHwnd(HWND hwnd) { return hwnd ? static_cast<Unit*>(GetPropW(hwnd, kUnitProp)) : nullptr; }

bool LoadWindow(int window, HWND owner, bool modal) {
  // An already loaded window is brought forward, restored if minimised, unless it is marked for
  // unloading: then that unload runs now and a fresh copy loads.
  if (LoadedWindow* w = FindLoaded(window)) {
    if (!w->destroying) {
      if (IsIconic(w->hwnd)) ShowWindow(w->hwnd, SW_RESTORE);
      else SetForegroundWindow(w->hwnd);
      return true;
    }
    DestroyLoaded(w);
  }
  if (!modal && owner && !IsWindow(owner)) return false;
  if (modal) owner = nullptr;
  if (!CreateLoaded(window, owner, modal)) return false;
  LoadedWindow* w = FindLoaded(window);
  FireEvent(w->units[0], EventId::Created);
  // The Created handler may unload the window; the load still counts as done.
  if (!WindowAlive(w)) return true;
  if (w->showOnLoad) {
    int show = SW_SHOW;
    // Positions 2 and 3 show the window minimised or maximised; a window that a handler already
    // showed skips the foreground and focus steps.
    if (w->def->units[0].s.position == 2) show = SW_SHOWMINIMIZED;
    if (w->def->units[0].s.position == 3) show = SW_SHOWMAXIMIZED;
    if (w->shown) ShowWindow(w->hwnd, show);
    else ShowFirstTime(*w, show);
    if (!WindowAlive(w)) return true;
  }
  if (modal) {
    DisableOthers(*w);
    RunModalLoop(w);
  }
  return true;
}

void UnloadWindow(int window, bool immediately) {
  LoadedWindow* w = FindLoaded(window);
  if (!w) FatalError(0, "指定窗口或窗口组件不存在或尚未载入");
  w->destroying = true;
  EnableOthers(*w);
  if (immediately) DestroyLoaded(w);
  else PostMessageW(w->hwnd, kUnloadMessage, 0, 0);
}

static Unit* LoadedUnitOrFatal(int window, int unit) {
  LoadedWindow* w = FindLoaded(window);
  if (!w || unit < 0 || unit >= static_cast<int>(w->units.size()))
    FatalError(0, "指定窗口或窗口组件不存在或尚未载入");
  return &w->units[unit];
}

HWND WindowHandle(int window, int unit) {
  HWND hwnd = nullptr;
  RunOnGuiThread([&] { hwnd = LoadedUnitOrFatal(window, unit)->hwnd; });
  return hwnd;
}

intptr_t SendWindowMessage(int window, int unit, UINT message, WPARAM wparam, LPARAM lparam) {
  return SendMessageW(WindowHandle(window, unit), message, wparam, lparam);
}

void RefreshWindow(int window, int unit) {
  HWND hwnd = nullptr;
  RunOnGuiThread([&] {
    LoadedWindow* w = FindLoaded(window);
    // Unlike WindowHandle, an unknown window or unit is ignored here.
    if (w && unit >= 0 && unit < static_cast<int>(w->units.size())) hwnd = w->units[unit].hwnd;
  });
  // UpdateWindow paints only a region that is already invalid; it invalidates nothing.
  if (hwnd) UpdateWindow(hwnd);
}

void SetLoopRunning(bool running) { rt().loopRunning = running; }
bool AnyWindowLoaded() { return !rt().loaded.empty(); }
void CloseRequested(LoadedWindow* w) { RequestClose(w); }

}  // namespace zanvo
