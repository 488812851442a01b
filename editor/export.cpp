// Picture export: the canvas as the screen shows it, to the desktop or the clipboard.
// Neither button reports success unless the picture really arrived.
#include <windows.h>

#include <string>

#include "capture.h"
#include "decode.h"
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

// The capture as JPEG bytes; empty when there is no capture or it cannot be encoded.
Bytes JpegOfCapture(const Bytes& capture) {
  if (capture.empty()) return Bytes();
  Picture picture = DecodePicture(capture);
  if (picture.empty()) return Bytes();
  std::vector<uint8_t> jpeg = EncodeJpeg({picture.frames[0].pixels.data(), picture.width, picture.height});
  return Bytes(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
}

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

std::vector<uint8_t> Encode(const Picture& p, SaveType type) {
  const PixelsView view{p.frames[0].pixels.data(), p.width, p.height};
  switch (type) {
    case SaveType::kJpeg: return EncodeJpeg(view);
    case SaveType::kBmp: return EncodeBmp(view);
    case SaveType::kGif: return EncodeGif(p.width, p.height, {{view.bgra, 0}});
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

Reply SaveCanvasAs(const Event&) {
  // Captured before the dialog lies over the canvas.
  Picture picture = DecodePicture(CaptureWindow(WindowHandle(kMainWindow, 图片框1)));
  std::wstring path;
  int chosen = 0;
  if (!AskSavePath(path, chosen) || !IsWindowLoaded(kMainWindow)) return Reply::None;
  const SaveType type = TypeOfName(path, chosen);
  // GIF while an animation plays: the whole animation, as 保存为动图 makes it.
  if (type == SaveType::kGif && CanvasPlaysAnimation()) {
    SaveAnimationAs(FromWide(path));
    return Reply::None;
  }
  // The dialog has asked before replacing that file; the old one stays whole until the
  // new one is.
  bool saved = false;
  if (!picture.empty()) {
    const std::vector<uint8_t> bytes = Encode(picture, type);
    saved = !bytes.empty() && WriteWholeFile(FromWide(path), Bytes(bytes.data(), bytes.size()));
  }
  ShowForThreeSeconds(saved ? "已保存" : "保存失败");
  return Reply::None;
}

Reply SaveCanvas(const Event&) {
  Text folder = SpecialFolder(kDesktopFolder);
  Text number = ToText(RandomNumber(0, kLargestNameNumber));
  Text stamp = ToText(CurrentTime());
  Bytes picture = JpegOfCapture(CaptureWindow(WindowHandle(kMainWindow, 图片框1)));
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
