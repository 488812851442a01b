// The about window and the menu items that hand work to something outside the editor.
#include "editor_windows.h"

namespace zanvo::editor {

Reply OpenPresets(const Event&) { return Reply::None; }
Reply StartUpdater(const Event&) { return Reply::None; }
Reply SendFeedback(const Event&) { return Reply::None; }
Reply MakeGif(const Event&) { return Reply::None; }
Reply ShowAbout(const Event&) { return Reply::None; }

}  // namespace zanvo::editor
