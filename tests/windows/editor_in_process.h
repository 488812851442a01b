// The editor's windows in the test's own process, the main window loaded once per suite.
#pragma once
#include <windows.h>

#include "controls.h"
#include "editor_windows.h"
#include "externals.h"
#include "program.h"

namespace zanvo::editor {

// Loads the main window as zanvo.exe would (its created handler runs, welcome delay
// included); herald.dll lies beside the test program.
inline bool LoadEditorInProcess() {
  InitRuntime(GetModuleHandleW(nullptr));
  UseControlKinds();
  InstallEditorExternals();
  RegisterWindows(kEditorWindows, kEditorWindowCount);
  return LoadWindow(kMainWindow);
}

inline HWND H(int unit) { return WindowHandle(kMainWindow, unit); }

}  // namespace zanvo::editor
