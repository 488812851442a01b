// Test library with its own copy of the runtime, as update.dll has: its program folder
// is the host's, its own file lies in another folder.
#include <windows.h>

#include "external.h"
#include "program.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {
zanvo::ExternalEntry gTable[] = {
    {"extprobe.dll", "Which"},  // in the program folder and beside this library
    {"extnear.dll", "Which"},   // only beside this library
};
}  // namespace

extern "C" unsigned WINAPI CallFromModule(int index) {
  static bool ready =
      (zanvo::InitRuntime(reinterpret_cast<HINSTANCE>(&__ImageBase)), zanvo::SetExternalTable(gTable), true);
  (void)ready;
  return zanvo::CallExternal(index);
}
