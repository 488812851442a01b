// Test library with a window runtime of its own, as update.dll and gif.dll have: set up
// at load as far as the loader allows, started on the first call, its handlers reporting
// to the test that loaded it.
#include <windows.h>

#include "apart_window.h"
#include "controls.h"
#include "program.h"
#include "window.h"

using namespace apart_window;

namespace {
Recorder gRecorder = nullptr;
}  // namespace

zanvo::Reply apart_window::Record(const zanvo::Event& e) {
  if (gRecorder) gRecorder(kLibraryUnits + e.unit, e.id);
  return zanvo::Reply::None;
}

// Loads the library's window, modally (returning once it has closed) or not.
extern "C" __declspec(dllexport) void OpenApart(Recorder recorder, bool modal) {
  gRecorder = recorder;
  if (zanvo::StartLibraryRuntime()) {
    zanvo::UseControlKinds();
    static const zanvo::WindowDef* const defs[] = {&kApartDef};
    zanvo::RegisterWindows(defs, 1);
  }
  zanvo::LoadWindow(kApartWindow, nullptr, modal);
}

// The library's own message loop, once through.
extern "C" __declspec(dllexport) void ApartProcessEvents() { zanvo::ProcessEvents(); }

extern "C" __declspec(dllexport) bool ApartLoaded() { return zanvo::IsWindowLoaded(kApartWindow); }

extern "C" __declspec(dllexport) HWND ApartHandle(int unit) { return zanvo::WindowHandle(kApartWindow, unit); }

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return zanvo::LibraryEntry(module, reason, reserved);
}
