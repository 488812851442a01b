// zanvo.exe starts here.
#include <windows.h>

#include "editor_windows.h"

namespace zanvo::editor {
void ReleaseChosenPath();
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace zanvo;
  static const WindowDef* const defs[] = {&editor::kMainWindowDef};
  return RunProgram(instance, defs, 1, editor::kMainWindow, nullptr, editor::ReleaseChosenPath);
}
