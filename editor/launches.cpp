// The menu items that hand work to something outside the editor.
#include "editor_windows.h"
#include "externals.h"
#include "files.h"
#include "text.h"

namespace zanvo::editor {

// From the program folder, not the current folder, which the open dialog may change.
Reply OpenPresets(const Event&) {
  ShellRun(kOpenVerb, JoinText(RunDirectory(), "\\images\\"));
  return Reply::None;
}

// The updater runs on its own; the editor does not wait for it.
Reply StartUpdater(const Event&) {
  ShellRun(kOpenVerb, JoinText(RunDirectory(), "\\update.exe"));
  return Reply::None;
}

Reply SendFeedback(const Event&) {
  CallExternal(kFeedback);
  return Reply::None;
}

Reply MakeGif(const Event&) {
  CallExternal(kMakeGifAnimation);
  return Reply::None;
}

}  // namespace zanvo::editor
