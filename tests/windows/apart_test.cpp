// Two window runtimes in one process, as update.exe has with update.dll: the test's own and
// apart.dll's, each with the same window loaded (same window and unit indexes). Whichever
// copy's loop takes a message off the queue, each pre-translates (Tab, Enter, Esc, the
// common key events) and fires events only for its own windows.
#include <gtest/gtest.h>
#include <windows.h>

#include "apart_window.h"
#include "cross_thread.h"
#include "event_sequence.h"
#include "key_presses.h"
#include "program.h"
#include "window.h"
#include "window_runtime.h"

using namespace zanvo;
using namespace apart_window;
using event_sequence::SequenceIs;

namespace {

// Both copies record into this one sequence, so it shows the host's and the library's events
// together in the order they fired.
event_sequence::Sequence& seen = event_sequence::Seen();

// Given to the library's OpenApart as its recorder; the library adds kLibraryUnits before calling
// it, so its 输入框1 KeyDown arrives as unit 101.
void Note(int unit, EventId id) { seen.emplace_back(unit, id); }

}  // namespace

// The host copy records plain unit indexes, which keeps its entries apart from the library's
// offset ones.
Reply apart_window::Record(const Event& e) { return event_sequence::Record(e); }

namespace {

// apart.dll's exports; SetUp stops every test while any of them is still null.
struct Library {
  HMODULE module = nullptr;
  void (*open)(Recorder, bool) = nullptr;
  void (*processEvents)() = nullptr;
  bool (*loaded)() = nullptr;
  HWND (*handle)(int) = nullptr;
};
Library lib;

template <typename F>
void Find(F& f, const char* name) {
  // GetProcAddress gives a generic function pointer, cast here to the field's own type; a missing
  // export leaves the field null.
  f = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(lib.module, name)));
}

enum class Copy { Host, Library };

// Unit 0 is the window itself, so HandleOf(c, 0) is that copy's top-level window.
HWND HandleOf(Copy c, int unit) { return c == Copy::Host ? WindowHandle(kApartWindow, unit) : lib.handle(unit); }

void RunLoop(Copy c) { c == Copy::Host ? ProcessEvents() : lib.processEvents(); }

class Apart : public testing::Test {
 protected:
  // The host runtime starts before apart.dll is loaded; the library starts its own runtime only on
  // its first OpenApart call.
  static void SetUpTestSuite() {
    test_windows::StartWindowRuntime({&kApartDef});
    lib.module = LoadLibraryW(L"apart.dll");
    Find(lib.open, "OpenApart");
    Find(lib.processEvents, "ApartProcessEvents");
    Find(lib.loaded, "ApartLoaded");
    Find(lib.handle, "ApartHandle");
  }
  static void TearDownTestSuite() { FreeLibrary(lib.module); }
  void SetUp() override {
    ASSERT_TRUE(lib.open && lib.processEvents && lib.loaded && lib.handle) << "apart.dll beside the test";
    seen.clear();
  }
  // The library's window is closed by posting WM_CLOSE to its unit 0, and both loops then run once
  // so each copy handles what is still queued before the next test loads both windows again.
  void TearDown() override {
    if (IsWindowLoaded(kApartWindow)) UnloadWindow(kApartWindow, true);
    if (lib.loaded()) PostMessageW(lib.handle(0), WM_CLOSE, 0, 0);
    ProcessEvents();
    lib.processEvents();
  }
};

// The focusAfter value for rows whose target window has closed, where there is no focus left to
// check.
constexpr int kUnchecked = -1;

// In order: each row starts from the state the rows before it left.
struct Row {
  const char* what;
  Copy loop;    // whose loop takes the key off the queue
  Copy target;  // whose window gets it, on this unit, which has the focus
  int unit;
  UINT key;
  event_sequence::Sequence expected;
  int focusAfter;  // a unit of the target's window
  // Whether each copy's window is still loaded after the row.
  bool hostOpen, libraryOpen;
};

constexpr Copy H = Copy::Host;
constexpr Copy L = Copy::Library;
constexpr int kLib = kLibraryUnits;

// clang-format off
const Row kRows[] = {
    {"the host's key event",                     H, H, 输入框1, 'A',        {{输入框1, EventId::KeyDown}},        输入框1, true, true},
    {"the library's key event",                  L, L, 输入框1, 'A',        {{kLib + 输入框1, EventId::KeyDown}}, 输入框1, true, true},
    {"the library's loop, the host's key",       L, H, 输入框1, 'A',        {},                                 输入框1, true, true},
    {"the host's loop, the library's key",       H, L, 输入框1, 'A',        {},                                 输入框1, true, true},
    {"Tab along the library's stops",            L, L, 输入框1, VK_TAB,     {},                                 按钮1,   true, true},
    {"Tab along the host's stops",               H, H, 输入框1, VK_TAB,     {},                                 按钮1,   true, true},
    {"the host's loop, Tab in the library's",    H, L, 输入框1, VK_TAB,     {},                                 输入框1, true, true},
    {"the library's loop, Tab in the host's",    L, H, 输入框1, VK_TAB,     {},                                 输入框1, true, true},
    {"Enter on the library's default button",    L, L, 按钮1,   VK_RETURN,  {{kLib + 按钮1, EventId::Clicked}},  按钮1,   true, true},
    {"the library's loop, Enter on the host's",  L, H, 按钮1,   VK_RETURN,  {},                                 按钮1,   true, true},
    {"the host's loop, Esc in the library's",    H, L, 输入框1, VK_ESCAPE,  {},                                 输入框1, true, true},
    {"the library's loop, Esc in the host's",    L, H, 输入框1, VK_ESCAPE,  {},                                 输入框1, true, true},
    {"Esc closes the library's window",          L, L, 输入框1, VK_ESCAPE,  {{kLib, EventId::CanBeClosed}},      kUnchecked, true, false},
    {"the host's events after that",             H, H, 输入框1, 'A',        {{输入框1, EventId::KeyDown}},        输入框1, true, false},
    {"Esc closes the host's window",             H, H, 输入框1, VK_ESCAPE,  {{0, EventId::CanBeClosed}},         kUnchecked, false, false},
};
// clang-format on

TEST_F(Apart, EachLoopTakesOnlyItsOwnCopysWindows) {
  ASSERT_TRUE(LoadWindow(kApartWindow));
  lib.open(Note, false);
  ASSERT_TRUE(lib.loaded());
  // One definition loaded twice must still give two distinct windows, one per runtime.
  ASSERT_NE(HandleOf(H, 0), HandleOf(L, 0));

  // Each copy's own window class reflects its buttons' clicks.
  SendMessageW(HandleOf(H, 按钮1), BM_CLICK, 0, 0);
  // SendMessageW delivers directly, without either loop, so the clicks are recorded host first,
  // then the library.
  SendMessageW(HandleOf(L, 按钮1), BM_CLICK, 0, 0);
  EXPECT_TRUE(SequenceIs(seen, {{按钮1, EventId::Clicked}, {kLib + 按钮1, EventId::Clicked}}));

  for (const Row& r : kRows) {
    SCOPED_TRACE(r.what);
    HWND target = HandleOf(r.target, r.unit);
    // Both loops run before seen is cleared, so focus messages and leftovers from either copy are
    // drained first; after that only r.loop runs, and a row expecting nothing shows that this loop
    // did not fire the other copy's event.
    SetFocus(target);
    ProcessEvents();
    lib.processEvents();
    seen.clear();
    key_presses::Post(target, r.key);
    RunLoop(r.loop);
    ASSERT_TRUE(SequenceIs(seen, r.expected));
    ASSERT_EQ(r.hostOpen, IsWindowLoaded(kApartWindow));
    ASSERT_EQ(r.libraryOpen, lib.loaded());
    // Checked against the target copy's units, for example 按钮1 after Tab from 输入框1.
    if (r.focusAfter != kUnchecked) { ASSERT_EQ(HandleOf(r.target, r.focusAfter), GetFocus()); }
  }
}

// ---- The library's window modal, as update.dll's `更新` shows it ----

// Run from a second thread while the GUI thread is in the library's modal loop.
struct ModalScript {
  DWORD gui = 0;
  HWND hostEdit = nullptr;
  bool found = false, focusMoved = false, forced = false;
};
ModalScript script;

// A visible window whose instance is apart.dll's module was made with the library's own class;
// returning FALSE stops the enumeration at the first match.
BOOL CALLBACK MatchLibraryWindow(HWND h, LPARAM found) {
  if (!IsWindowVisible(h) || reinterpret_cast<HMODULE>(GetWindowLongPtrW(h, GWLP_HINSTANCE)) != lib.module) return TRUE;
  *reinterpret_cast<HWND*>(found) = h;
  return FALSE;
}

// GetGUIThreadInfo reads the GUI thread's focus from this second thread, where GetFocus would only
// give this thread's own.
HWND FocusOf(DWORD thread) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

DWORD WINAPI RunModalScript(void*) {
  HWND top = nullptr;
  // The library's window showing means the GUI thread has entered the library's modal loop.
  script.found = cross_thread::WaitUntil([&] {
    EnumThreadWindows(script.gui, MatchLibraryWindow, reinterpret_cast<LPARAM>(&top));
    return top != nullptr;
  });
  if (!script.found) return 0;
  HWND edit = lib.handle(输入框1), button = lib.handle(按钮1);
  // The host's 'A' and Esc go to the host's edit while the library's loop runs; the test expects
  // neither to fire an event or close the host's window.
  key_presses::Post(script.hostEdit, 'A');
  key_presses::Post(script.hostEdit, VK_ESCAPE);
  key_presses::Post(edit, VK_TAB);
  script.focusMoved = cross_thread::WaitUntil([&] { return FocusOf(script.gui) == button; });
  key_presses::Post(button, VK_ESCAPE);
  // If Esc did not close the window in time, WM_CLOSE ends the modal call anyway, so OpenApart
  // returns and the test does not hang; forced records that this happened.
  if (!cross_thread::WaitUntil([&] { return !IsWindow(top); })) {
    script.forced = true;
    PostMessageW(top, WM_CLOSE, 0, 0);
  }
  return 0;
}

TEST_F(Apart, TheLibrarysModalLoopLeavesTheHostsWindowsAlone) {
  ASSERT_TRUE(LoadWindow(kApartWindow));
  ProcessEvents();
  seen.clear();
  script = ModalScript{GetCurrentThreadId(), WindowHandle(kApartWindow, 输入框1)};
  HANDLE thread = CreateThread(nullptr, 0, RunModalScript, nullptr, 0, nullptr);
  ASSERT_NE(nullptr, thread);
  // Blocks in the library's modal loop until its window closes.
  lib.open(Note, true);
  // Allows longer than the script's own waits added together.
  bool joined = WaitForSingleObject(thread, 4 * cross_thread::kWaitMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  ASSERT_TRUE(joined);
  ASSERT_TRUE(script.found) << "the library's window, made with its own module's class";
  EXPECT_TRUE(script.focusMoved) << "Tab along the library's stops";
  EXPECT_FALSE(script.forced) << "Esc closes the library's window";
  // The only event is the library window's CanBeClosed, at kLib plus unit 0.
  ASSERT_TRUE(SequenceIs(seen, {{kLib, EventId::CanBeClosed}})) << "the host's key and Esc pass unseen";
  ASSERT_TRUE(IsWindowLoaded(kApartWindow));

  // Back in the host's loop, its window's events work as before.
  seen.clear();
  SetFocus(script.hostEdit);
  key_presses::Press(script.hostEdit, 'A');
  EXPECT_TRUE(SequenceIs(seen, {{输入框1, EventId::KeyDown}}));
}

}  // namespace
