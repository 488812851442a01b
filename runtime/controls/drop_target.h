// DropTarget: what is dragged onto a window it is registered on.
#pragma once
#include <windows.h>

namespace zanvo {

struct DropTargetSettings {
  bool acceptText = false;
  bool acceptHtml = false;
  bool acceptUrl = false;
  bool acceptFiles = false;
};

// Ties a drop target to a native window through OLE drag and drop; false when the unit
// is no drop target, is registered already, or the platform refuses.
bool RegisterDropWindow(int window, int unit, HWND target);

}  // namespace zanvo
