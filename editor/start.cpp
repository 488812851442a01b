// Start-up of the editor, the main window's created handler, "关闭" and "退出程序".
#include <windows.h>

#include "program.h"
#include "text.h"
#include "editor_windows.h"
#include "externals.h"

namespace zanvo::editor {
namespace {

// The path last confirmed in the open dialog; the program's one global value.
Bytes chosenPicturePath;

}  // namespace

void ReleaseChosenPath() {
  if (!chosenPicturePath.empty()) chosenPicturePath = Bytes();
}

Bytes& ChosenPicturePath() { return chosenPicturePath; }

Reply MainWindowCreated(const Event&) {
  ProcessEvents();
  // Registered before the welcome delay, so a drop during it is handled at once.
  RegisterDropWindow(kMainWindow, 拖放对象1, WindowHandle(kMainWindow));
  WriteProperty(kMainWindow, 拖放对象1, Prop::AcceptFiles, true);
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 270);
  WriteProperty(kMainWindow, 主窗口, Prop::Visible, true);
  WriteProperty(kMainWindow, 图片框1, Prop::Left, 10);
  WriteProperty(kMainWindow, 图片框1, Prop::Top, 10);
  StatusAddPane(kMainWindow, 状态条1, "欢迎使用", -1);
  DelayWithEvents(2000);
  StatusSetText(kMainWindow, 状态条1, 0, "可将图片文件拖动至本窗口");
  WriteProperty(kMainWindow, wb2, Prop::Visible, false);
  WriteProperty(kMainWindow, wb3, Prop::Visible, false);
  for (int box : {组合框2, 组合框3, 组合框4}) WriteProperty(kMainWindow, box, Prop::Selection, 1);
  StartCanvasHistory();
  CallExternal(kCheckForUpdates);
  return Reply::None;
}

Reply CloseCanvas(const Event&) {
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes());
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 270);
  WriteProperty(kMainWindow, 主窗口, Prop::Caption, Text("Zanvo"));
  RecordCanvasPicture();
  return Reply::None;
}

Reply ExitProgram(const Event&) { EndProgram(0); }

}  // namespace zanvo::editor
