// Message loops, pre-translation of keys, and the ways handlers let events run.
#include <windows.h>
#include <commctrl.h>

#include "guard.h"
#include "clock.h"
#include "fatal.h"
#include "gbk.h"
#include "program.h"
#include "unit.h"

namespace zanvo {
namespace {

bool IsKeyboard(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

void MoveFocus(LoadedWindow& w, bool forward) {
  std::vector<Unit*> stops = TabStops(w);
  if (stops.empty()) return;
  Unit* cur = FocusedUnit(w);
  int at = -1;
  for (size_t i = 0; i < stops.size(); ++i)
    if (stops[i] == cur) at = static_cast<int>(i);
  int n = static_cast<int>(stops.size());
  int next = at < 0 ? (forward ? 0 : n - 1) : (at + (forward ? 1 : n - 1)) % n;
  SetFocus(stops[next]->hwnd);
  if (const KindOps& ops = OpsOf(stops[next]->def->kind); ops.tabbedInto) ops.tabbedInto(*stops[next]);
}

bool WantsKey(Unit* focus, UINT key) {
  if (!focus) return false;
  const KindOps& ops = OpsOf(focus->def->kind);
  return ops.wantsKey && ops.wantsKey(*focus, key);
}

bool ClicksOnEnter(const Unit& u) {
  const KindOps& ops = OpsOf(u.def->kind);
  return ops.clicksOnEnter && ops.clicksOnEnter(u);
}

Unit* FirstDefaultButton(LoadedWindow& w) {
  for (Unit& u : w.units)
    if (ClicksOnEnter(u) && u.hwnd && IsWindowVisible(u.hwnd) && IsWindowEnabled(u.hwnd)) return &u;
  return nullptr;
}

// The unit whose window holds `hwnd`: its own, or for a window the platform made inside
// a unit (a combo box's text field) that unit.
Unit* UnitOfMessage(HWND hwnd) {
  for (HWND h = hwnd; h; h = GetParent(h)) {
    if (Unit* u = UnitFromHwnd(h)) return u;
    if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return nullptr;
}

LoadedWindow* WindowOfMessage(HWND hwnd) {
  Unit* u = UnitOfMessage(hwnd);
  return u ? u->window : nullptr;
}

Keys KeyState() {
  int k = kNoKeys;
  if (GetKeyState(VK_CONTROL) < 0) k |= kCtrlKey;
  if (GetKeyState(VK_SHIFT) < 0) k |= kShiftKey;
  if (GetKeyState(VK_MENU) < 0) k |= kAltKey;
  return static_cast<Keys>(k);
}

// The common mouse and keyboard events; false from a handler discards the message. Keys
// typed into a window inside a unit are the unit's.
bool FireCommon(const MSG& msg) {
  Unit* u = IsKeyboard(msg.message) ? UnitOfMessage(msg.hwnd) : UnitFromHwnd(msg.hwnd);
  if (!u) return false;
  EventId id = EventId::None;
  switch (msg.message) {
    case WM_LBUTTONDOWN: id = EventId::LeftButtonDown; break;
    case WM_LBUTTONUP: id = EventId::LeftButtonUp; break;
    case WM_LBUTTONDBLCLK: id = EventId::DoubleClick; break;
    case WM_RBUTTONDOWN: id = EventId::RightButtonDown; break;
    case WM_RBUTTONUP: id = EventId::RightButtonUp; break;
    case WM_MOUSEMOVE: id = EventId::MouseMove; break;
    case WM_KEYDOWN: id = EventId::KeyDown; break;
    case WM_KEYUP: id = EventId::KeyUp; break;
    case WM_CHAR: id = EventId::Char; break;
    default: return false;
  }
  Event ev;
  if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
    ev.x = FromPixels(*u->window, static_cast<short>(LOWORD(msg.lParam)));
    ev.y = FromPixels(*u->window, static_cast<short>(HIWORD(msg.lParam)));
  }
  if (IsKeyboard(msg.message)) ev.key = static_cast<int>(msg.wParam);
  ev.keys = KeyState();
  return FireEvent(*u, id, ev) == Reply::False;
}

// A field that types text (an edit box, a combo box's text field) keeps its own keys:
// Ctrl+V pastes there, the menu key opens its own menu.
bool FocusTypesText() {
  wchar_t kind[16];
  HWND focus = GetFocus();
  return focus && GetClassNameW(focus, kind, 16) && lstrcmpiW(kind, L"Edit") == 0;
}

bool HasBinding(const Unit& u, EventId id) {
  for (const Binding& b : u.def->on)
    if (b.id == id && b.handler) return true;
  return false;
}

// The window's KeyPressed, before the unit with the focus sees the key; true when the
// handler kept the key.
bool PreviewWindowKey(const MSG& msg) {
  static bool previewing = false;  // a handler's own loop (a menu, a box) passes its keys on
  if (previewing || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)) return false;
  LoadedWindow* w = WindowOfMessage(msg.hwnd);
  if (!w || !w->hwnd || !IsWindowEnabled(w->hwnd) || !HasBinding(w->units[0], EventId::KeyPressed) || FocusTypesText())
    return false;
  if (WantsKey(FocusedUnit(*w), static_cast<UINT>(msg.wParam))) return false;
  Event ev;
  ev.key = static_cast<int>(msg.wParam);
  ev.keys = KeyState();
  previewing = true;
  const bool kept = FireEvent(w->units[0], EventId::KeyPressed, ev) == Reply::False;
  previewing = false;
  return kept;
}

// Window keys are seen from a hook rather than from this runtime's loop: a library's window
// running its own loop on this thread (the GIF maker's) leaves the program's keys to it.
HHOOK g_keyHook;

LRESULT CALLBACK WatchWindowKeys(int code, WPARAM removed, LPARAM lp) noexcept {
  auto* msg = reinterpret_cast<MSG*>(lp);
  if (code == HC_ACTION && removed == PM_REMOVE && Guarded([&] { return PreviewWindowKey(*msg); }))
    msg->message = WM_NULL;
  return CallNextHookEx(g_keyHook, code, removed, lp);
}

}  // namespace

void StopWatchingWindowKeys() {
  if (g_keyHook) UnhookWindowsHookEx(g_keyHook);
  g_keyHook = nullptr;
}

void WatchWindowKeysOf(const LoadedWindow& w) {
  if (g_keyHook || !HasBinding(w.units[0], EventId::KeyPressed)) return;
  g_keyHook = SetWindowsHookExW(WH_GETMESSAGE, WatchWindowKeys, nullptr, GetCurrentThreadId());
  // The hook's code goes with the runtime: a library's is removed before it is unloaded.
  RegisterExitCleanup(StopWatchingWindowKeys);
}

namespace {

// True when the message was consumed.
bool PreTranslate(MSG& msg) {
  if (IsKeyboard(msg.message) && msg.hwnd && !IsWindowEnabled(msg.hwnd)) return true;
  if (msg.message == WM_LBUTTONDOWN) SendMessageW(msg.hwnd, WM_CANCELMODE, 0, 0);
  LoadedWindow* w = WindowOfMessage(msg.hwnd);
  if (w && msg.message == WM_KEYDOWN) {
    Unit* focus = FocusedUnit(*w);
    switch (msg.wParam) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          MoveFocus(*w, GetKeyState(VK_SHIFT) >= 0);
          return true;
        }
        break;
      case VK_RETURN: {
        if (WantsKey(focus, VK_RETURN)) break;
        if (focus && ClicksOnEnter(*focus)) {
          FireEvent(*focus, EventId::Clicked);
          return true;
        }
        if (RecordOf<WindowSettings>(w->def->units[0].s).enterMovesFocus) {
          MoveFocus(*w, true);
          return true;
        }
        if (Unit* b = FirstDefaultButton(*w)) {
          FireEvent(*b, EventId::Clicked);
          return true;
        }
        break;
      }
      case VK_ESCAPE:
        if (WantsKey(focus, VK_ESCAPE)) break;
        if (RecordOf<WindowSettings>(w->def->units[0].s).escCloses) {
          CloseRequested(w);
          return true;
        }
        break;
    }
  }
  return FireCommon(msg);
}

void Dispatch(MSG& msg) {
  if (PreTranslate(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

LRESULT HandleUnitMessage(HWND hwnd, UINT m, WPARAM wp, LPARAM lp);

LRESULT CALLBACK UnitSubclass(HWND hwnd, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) noexcept {
  return Guarded([&] { return HandleUnitMessage(hwnd, m, wp, lp); });
}

LRESULT HandleUnitMessage(HWND hwnd, UINT m, WPARAM wp, LPARAM lp) {
  Unit* u = UnitFromHwnd(hwnd);
  LRESULT result = 0;
  if (u && ReflectToChild(m, wp, lp, &result)) return result;
  if (u) {
    const KindOps& ops = OpsOf(u->def->kind);
    if (ops.message && ops.message(*u, m, wp, lp, &result)) return result;
  }
  if (m == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, UnitSubclass, 0);
    UntagUnit(hwnd);
  }
  return DefSubclassProc(hwnd, m, wp, lp);
}

}  // namespace

// Tab order is definition order.
std::vector<Unit*> TabStops(LoadedWindow& w) {
  std::vector<Unit*> stops;
  for (Unit& u : w.units)
    if (u.index > 0 && u.hwnd && (u.def->flags & kTab) && IsWindowVisible(u.hwnd) && IsWindowEnabled(u.hwnd))
      stops.push_back(&u);
  return stops;
}

Unit* FocusedUnit(LoadedWindow& w) {
  for (HWND f = GetFocus(); f && f != w.hwnd; f = GetParent(f))
    if (Unit* u = UnitFromHwnd(f); u && u->window == &w) return u;
  return nullptr;
}

void AttachUnit(Unit& u, HWND hwnd) {
  TagUnit(u, hwnd);
  SetWindowSubclass(hwnd, UnitSubclass, 0, 0);
}

bool ReflectToChild(UINT m, WPARAM wp, LPARAM lp, LRESULT* result) {
  HWND child = nullptr;
  switch (m) {
    case WM_COMMAND: child = reinterpret_cast<HWND>(lp); break;
    case WM_NOTIFY: child = reinterpret_cast<NMHDR*>(lp)->hwndFrom; break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: child = reinterpret_cast<HWND>(lp); break;
    default: return false;
  }
  Unit* u = UnitFromHwnd(child);
  if (!u) return false;
  const KindOps& ops = OpsOf(u->def->kind);
  switch (m) {
    case WM_COMMAND:
      if (!ops.command) return false;
      ops.command(*u, HIWORD(wp));
      *result = 0;
      return true;
    case WM_NOTIFY:
      if (!ops.notify) return false;
      *result = ops.notify(*u, reinterpret_cast<NMHDR*>(lp));
      return true;
    default: {
      if (!ops.colour) return false;
      HBRUSH b = ops.colour(*u, reinterpret_cast<HDC>(wp));
      if (!b) return false;
      *result = reinterpret_cast<LRESULT>(b);
      return true;
    }
  }
}

bool NextMessageOfNestedLoop(MSG& msg) {
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  if (got > 0) return true;
  // The quit message is the main loop's; a message that cannot be read ends it as a failure.
  PostQuitMessage(got == 0 ? static_cast<int>(msg.wParam) : -1);
  return false;
}

void RunModalLoop(LoadedWindow* w) {
  MSG msg;
  while (WindowAlive(w) && NextMessageOfNestedLoop(msg)) Dispatch(msg);
}

// The quit message's code, or -1 when a message could not be read (msg is then unset).
static int RunMainLoop() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) return -1;
    if (got == 0) return static_cast<int>(msg.wParam);
    Dispatch(msg);
  }
}

void ProcessEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) return;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    Dispatch(msg);
  }
}

// Ticks come through the clock seam, so that under a test's clock the wait ends when the
// test moves time on.
void DelayWithEvents(int milliseconds) {
  if (milliseconds <= 0) return;
  uint32_t start = CurrentClock().tickCount();
  for (;;) {
    ProcessEvents();
    ProcessEvents();
    MSG quit;
    // The program is ending (its last window closed meanwhile): stop waiting.
    if (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return;
    if (CurrentClock().tickCount() - start > static_cast<uint32_t>(milliseconds)) return;
    ProcessEvents();
    ProcessEvents();
    // Waiting for input with a short time-out returns at the same moment as a busy poll
    // would, without keeping a processor busy.
    MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

int ShowMessage(const Text& text, int flags, const Text& title, HWND owner) {
  UINT f = static_cast<UINT>(flags);
  if (!(f & MB_SYSTEMMODAL)) f |= MB_TASKMODAL;
  Text caption = title.empty() ? Text("信息：") : title;
  int r = MessageBoxW(owner, ToWide(text).c_str(), ToWide(caption).c_str(), f);
  switch (r) {
    case IDCANCEL: return 1;
    case IDABORT: return 2;
    case IDRETRY: return 3;
    case IDIGNORE: return 4;
    case IDYES: return 5;
    case IDNO: return 6;
    default: return 0;
  }
}

int RunProgram(HINSTANCE module, const WindowDef* const* defs, int count, int startWindow, void (*initialise)(),
               void (*cleanup)()) noexcept {
  return Guarded([&] {
    InitRuntime(module);
    RegisterWindows(defs, count);
    if (cleanup) RegisterExitCleanup(cleanup);
    if (initialise) initialise();
    if (!LoadWindow(startWindow)) FatalError(0, "载入启动窗口失败");
    SetLoopRunning(true);
    int code = 0;
    if (AnyWindowLoaded()) code = RunMainLoop();
    RunExitProcessing();
    return code;
  });
}

}  // namespace zanvo
