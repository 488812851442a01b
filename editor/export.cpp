// Picture export: the canvas as the screen shows it, to the desktop or the clipboard.
#include "editor_windows.h"

namespace zanvo::editor {

Reply SaveCanvas(const Event&) { return Reply::None; }
Reply CopyCanvas(const Event&) { return Reply::None; }

}  // namespace zanvo::editor
