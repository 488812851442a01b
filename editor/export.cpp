// Picture export: the canvas as the screen shows it, to the desktop or the clipboard.
// Neither button reports success unless the picture really arrived.
#include <windows.h>

#include "capture.h"
#include "editor_windows.h"
#include "externals.h"
#include "files.h"
#include "text.h"

namespace zanvo::editor {
namespace {

// Two runs saving in the same second draw the same number: then the next number is
// drawn, a bounded number of times.
constexpr int kNameAttempts = 100;

// The name's number has at most five digits. The generator's raw numbers stop at 32 767,
// so the drawn numbers do too; the bound only keeps the name's form.
constexpr int kLargestNameNumber = 99999;

bool SaveAsNewFile(const Text& folder, Text number, const Text& stamp, const Bytes& picture) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (attempt > 0) number = ToText(RandomNumber(0, kLargestNameNumber));
    switch (WriteNewFile(JoinText(folder, "\\Zanvo", number, stamp, ".jpg"), picture)) {
      case Written::Done: return true;
      case Written::Failed: return false;
      case Written::Exists: break;
    }
  }
  return false;
}

void ShowForThreeSeconds(const Text& text) {
  StatusSetText(kMainWindow, 状态条1, 0, text);
  DelayWithEvents(3000);
  StatusSetText(kMainWindow, 状态条1, 0, Text());
}

}  // namespace

Reply SaveCanvas(const Event&) {
  Text folder = SpecialFolder(kDesktopFolder);
  Text number = ToText(RandomNumber(0, kLargestNameNumber));
  Text stamp = ToText(CurrentTime());
  Bytes picture = CaptureWindow(WindowHandle(kMainWindow, 图片框1));
  // Without a desktop folder the path would point into the root of the current drive.
  bool saved = !folder.empty() && !picture.empty() && SaveAsNewFile(folder, number, stamp, picture);
  ShowForThreeSeconds(saved ? "已保存至桌面" : "保存失败");
  return Reply::None;
}

Reply CopyCanvas(const Event&) {
  HBITMAP bitmap = BitmapFromCapture(CaptureWindow(WindowHandle(kMainWindow, 图片框1)));
  uint32_t owner = CallExternal(kGetFocus);
  // Another program may hold the clipboard open: then it keeps its content.
  bool taken = false;
  if (CallExternal(kOpenClipboard, owner)) {
    CallExternal(kEmptyClipboard);
    // No bitmap: nothing is offered, rather than a format nobody would render.
    taken = bitmap && CallExternal(kSetClipboardData, CF_BITMAP, HandleValue(bitmap)) != 0;
    CallExternal(kCloseClipboard);
  }
  // A bitmap the clipboard took is the clipboard's now.
  if (!taken && bitmap) DeleteObject(bitmap);
  ShowForThreeSeconds(taken ? "已复制到粘贴板" : "复制失败");
  return Reply::None;
}

}  // namespace zanvo::editor
