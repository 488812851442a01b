// Picture export: the canvas as it shows itself (its own composition, whatever lies over
// it on the screen or off it), to the desktop or the clipboard. Neither button reports
// success unless the picture really arrived.
#include <windows.h>

#include <string>

#include "clipboard.h"
#include "encode.h"
#include "editor_windows.h"
#include "externals.h"
#include "files.h"
#include "gbk.h"
#include "gif_encode.h"
#include "text.h"

namespace zanvo::editor {
namespace {

// Two runs saving in the same second draw the same number: then the next number is
// drawn, a bounded number of times.
constexpr int kNameAttempts = 100;

void ShowForThreeSeconds(const Text& text) {
  StatusSetText(kMainWindow, 状态条1, 0, text);
  DelayWithEvents(3000);
  StatusSetText(kMainWindow, 状态条1, 0, Text());
}

Composition ComposeCanvas() { return ComposePictureBox(kMainWindow, 图片框1); }

PixelsView ViewOf(const Composition& c) { return {c.bgra.data(), c.width, c.height}; }

// The types 另存为 offers, in the order of its dialog's list (its index from 1).
enum class SaveType { kPng = 1, kJpeg, kBmp, kGif };

bool EndsWith(const std::wstring& name, const wchar_t* ending) {
  const std::wstring e(ending);
  return name.size() >= e.size() && lstrcmpiW(name.c_str() + name.size() - e.size(), e.c_str()) == 0;
}

// A name ending in one of the types' extensions is written in that type; any other in
// the type chosen in the list. The name itself is never changed: it is the file the
// dialog asked about.
SaveType TypeOfName(const std::wstring& name, int chosen) {
  struct Ending {
    const wchar_t* text;
    SaveType type;
  };
  for (Ending e : {Ending{L".png", SaveType::kPng}, Ending{L".jpg", SaveType::kJpeg}, Ending{L".jpeg", SaveType::kJpeg},
                   Ending{L".bmp", SaveType::kBmp}, Ending{L".gif", SaveType::kGif}})
    if (EndsWith(name, e.text)) return e.type;
  return chosen >= 1 && chosen <= 4 ? static_cast<SaveType>(chosen) : SaveType::kPng;
}

std::vector<uint8_t> Encode(const Composition& c, SaveType type) {
  const PixelsView view = ViewOf(c);
  switch (type) {
    case SaveType::kJpeg: return EncodeJpeg(view);
    case SaveType::kBmp: return EncodeBmp(view);
    case SaveType::kGif: return EncodeGif(c.width, c.height, {{view.bgra, 0}});
    case SaveType::kPng: break;
  }
  return EncodePng(view);
}

// The save dialog on the desktop; the chosen path, or nothing when cancelled.
bool AskSavePath(std::wstring& path, int& type) {
  if (!SaveCommonDialog(kMainWindow, 通用对话框2, ToWide(SpecialFolder(kDesktopFolder)))) return false;
  const std::vector<std::wstring> chosen = ChosenFiles(kMainWindow, 通用对话框2);
  if (chosen.size() != 1) return false;
  path = chosen[0];
  type = ChosenFilterIndex(kMainWindow, 通用对话框2);
  return true;
}

}  // namespace

bool SaveOnDesktop(Text number, const Text& stamp, const char* extension, const Bytes& content) {
  const Text folder = SpecialFolder(kDesktopFolder);
  // Without a desktop folder the path would point into the root of the current drive.
  return !folder.empty() && WriteUnderNewName(content, kNameAttempts, [&](int attempt) {
    if (attempt > 0) number = ToText(RandomNumber(0, kLargestNameNumber));
    return JoinText(folder, "\\Zanvo", number, stamp, extension);
  });
}

Reply SaveCanvasAs(const Event&) {
  // Composed as the canvas shows it when the command is given.
  const Composition picture = ComposeCanvas();
  std::wstring path;
  int chosen = 0;
  if (!AskSavePath(path, chosen) || !IsWindowLoaded(kMainWindow)) return Reply::None;
  const SaveType type = TypeOfName(path, chosen);
  // GIF while an animation plays: the whole animation, as 保存为动图 makes it.
  if (type == SaveType::kGif && CanvasPlaysAnimation()) {
    SaveAnimationAs(PathFromWide(path));
    return Reply::None;
  }
  // The dialog has asked before replacing that file; the old one stays whole until the
  // new one is.
  bool saved = false;
  if (!picture.empty()) {
    const std::vector<uint8_t> bytes = Encode(picture, type);
    saved = !bytes.empty() && WriteWholeFile(PathFromWide(path), Bytes(bytes.data(), bytes.size()));
  }
  ShowForThreeSeconds(saved ? "已保存" : "保存失败");
  return Reply::None;
}

Reply SaveCanvas(const Event&) {
  const Text number = ToText(RandomNumber(0, kLargestNameNumber));
  const Text stamp = ToText(CurrentTime());
  const Composition canvas = ComposeCanvas();
  const std::vector<uint8_t> jpeg = canvas.empty() ? std::vector<uint8_t>() : EncodeJpeg(ViewOf(canvas));
  bool saved = !jpeg.empty() && SaveOnDesktop(number, stamp, ".jpg", Bytes(jpeg.data(), jpeg.size()));
  ShowForThreeSeconds(saved ? "已保存至桌面" : "保存失败");
  return Reply::None;
}

Reply CopyCanvas(const Event&) {
  const Composition canvas = ComposeCanvas();
  HBITMAP bitmap = canvas.empty() ? nullptr : ScreenBitmapOf(canvas.bgra.data(), canvas.width, canvas.height);
  // The main window owns what it puts there: the focus may lie in no window of this
  // program, and a clipboard emptied without an owner takes no data.
  const uint32_t owner = HandleValue(WindowHandle(kMainWindow));
  // Another program may hold the clipboard open for longer: then it keeps its content.
  bool taken = false;
  if (OpenClipboardPatiently([owner] { return CallExternal(kOpenClipboard, owner) != 0; })) {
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
