// The window runtime in the test's own process, with the test's windows registered.
#pragma once
#include <windows.h>

#include <initializer_list>

#include "controls.h"
#include "program.h"
#include "window.h"

namespace test_windows {

inline void StartWindowRuntime(std::initializer_list<const zanvo::WindowDef*> defs) {
  zanvo::InitRuntime(GetModuleHandleW(nullptr));
  zanvo::UseControlKinds();
  zanvo::RegisterWindows(defs.begin(), static_cast<int>(defs.size()));
}

}  // namespace test_windows
