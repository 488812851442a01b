// gif.dll: "Gif制作(测试版)" in the editor's file menu. The library runs a window runtime
// of its own: set up at load as far as the loader allows, started on the first `制作gif`,
// its exit processing run at unload.
#include <windows.h>

#include "controls.h"
#include "gif_maker.h"
#include "guard.h"
#include "program.h"
#include "window.h"

namespace zanvo::gif {
namespace {

// The rest of the runtime's start, on the thread of the first call: the editor's GUI thread.
void StartRuntime() {
  if (!StartLibraryRuntime()) return;
  UseControlKinds();
  static const WindowDef* const defs[] = {&kGifWindowDef};
  RegisterWindows(defs, 1);
}

void ForgetFrames() {
  CancelEncoding();
  Maker() = MakerState();
}

}  // namespace

Reply GifWindowCreated(const Event&) {
  RegisterDropWindow(kGifWindow, 拖放对象1, WindowHandle(kGifWindow));
  WriteProperty(kGifWindow, 拖放对象1, Prop::AcceptFiles, true);
  StatusAddPane(kGifWindow, 状态条1, "可将图片文件拖动至本窗口", -1);
  RefreshStrip();
  return Reply::None;
}

// Closing drops an animation being made; the frames stay for the next opening.
Reply GifWindowCanClose(const Event&) {
  CancelEncoding();
  return Reply::None;
}

// Opens the window modally, without owner, and returns once it has closed. The editor's
// buttons stay usable meanwhile, so a frame can be made there and copied with 截图.
void RunGifMaker() {
  StartRuntime();
  LoadWindow(kGifWindow, nullptr, true);
}

void LoadGifLibrary() { RegisterExitCleanup(ForgetFrames); }

}  // namespace zanvo::gif

extern "C" void WINAPI MakeGif() noexcept { zanvo::Guarded(zanvo::gif::RunGifMaker); }

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  return zanvo::LibraryEntry(module, reason, reserved, zanvo::gif::LoadGifLibrary);
}
