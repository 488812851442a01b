// zanvo.exe starts here.
#include <windows.h>

#include "controls.h"
#include "editor_windows.h"
#include "externals.h"
#include "files.h"
#include "internet.h"
#include "program.h"
#include "release_rules.h"
#include "text.h"

namespace zanvo::editor {
void ReleaseChosenPath();
}

namespace {

// The program an update moved aside goes once it no longer runs.
void RemoveSetAsideProgram() {
  using namespace zanvo;
  RemoveFile(JoinText(ProgramFolder(), "\\", SetAsideName(ProgramFileName())));
}

// The internet context lives until the end, after the program's own clean-up.
void InitialiseEditor() {
  RemoveSetAsideProgram();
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
