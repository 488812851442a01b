// The editor's external functions, by their entry in its table (externals.cpp).
#pragma once
#include "external.h"

namespace zanvo::editor {

enum ExternalEntryIndex : int {
  kOpenClipboard = 0,
  kEmptyClipboard = 1,
  kSetClipboardData = 2,
  kCloseClipboard = 3,
  kGetFocus = 4,
  kCheckForUpdates = 5,   // herald.dll 检查更新
  kFeedback = 6,          // report.dll 反馈
  kMakeGifAnimation = 7,  // gif.dll 制作gif
};

// Start-up installs the table before the first window loads.
void InstallEditorExternals();

}  // namespace zanvo::editor
