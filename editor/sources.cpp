// Picture sources: the open dialog, a dropped file and a web address.
#include "editor_windows.h"

namespace zanvo::editor {

Reply LoadLocalPicture(const Event&) { return Reply::None; }
Reply LoadNetworkPictureWindow(const Event&) { return Reply::None; }
Reply DropPicture(const Event&) { return Reply::None; }

}  // namespace zanvo::editor
