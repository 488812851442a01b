// zanvo.exe starts here.
#include <windows.h>

#include "controls.h"
#include "editor_windows.h"
#include "externals.h"
#include "internet.h"
#include "program.h"

namespace zanvo::editor {
void ReleaseChosenPath();
}

namespace {

// The internet context lives until the end, after the program's own clean-up.
void InitialiseEditor() {
  zanvo::UseControlKinds();
  zanvo::editor::InstallEditorExternals();
  zanvo::RegisterRuntimeRelease(zanvo::CloseInternet);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace zanvo;
  return RunProgram(instance, editor::kEditorWindows, editor::kEditorWindowCount, editor::kMainWindow, InitialiseEditor,
                    editor::ReleaseChosenPath);
}
