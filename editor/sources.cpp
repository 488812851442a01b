// Picture sources: the open dialog, a dropped file and a web address. Whatever bytes a
// source yields go to the canvas unchanged; the canvas decides whether they are a picture.
#include "editor_windows.h"
#include "files.h"
#include "internet.h"
#include "text.h"

namespace zanvo::editor {

Reply LoadLocalPicture(const Event&) {
  if (!OpenCommonDialog(kMainWindow, 通用对话框1)) return Reply::None;
  Text path = ReadText(kMainWindow, 通用对话框1, Prop::FileName);
  WriteProperty(kMainWindow, 主窗口, Prop::Caption, JoinText("本地图片：", path));
  ChosenPicturePath() = ToBytes(ReadText(kMainWindow, 通用对话框1, Prop::FileName));
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, ReadWholeFile(ToText(ChosenPicturePath())));
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 705);
  RecordCanvasPicture();
  return Reply::None;
}

Reply LoadNetworkPictureWindow(const Event&) {
  LoadWindow(kNetworkWindow, nullptr, true);
  return Reply::None;
}

// Several dropped names arrive as one text and are read as one path: that fails and
// clears the canvas, as the user sees it.
Reply DropPicture(const Event& e) {
  ShowLocalPicture(e.text);
  return Reply::None;
}

void ShowLocalPicture(const Text& path) {
  WriteProperty(kMainWindow, 主窗口, Prop::Caption, JoinText("本地图片：", path));
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, ReadWholeFile(path));
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 690);
  RecordCanvasPicture();
}

namespace {

bool g_fetching = false;  // a network picture is on its way

bool EditorEnding() { return !IsWindowLoaded(kMainWindow); }

void CloseNetworkWindow() {
  if (IsWindowLoaded(kNetworkWindow)) UnloadWindow(kNetworkWindow);
}

}  // namespace

// The address is used exactly as typed: no scheme added, no spaces trimmed. The windows
// keep answering while the picture arrives; one closed meanwhile changes nothing, the
// picture still shows, unless the main window went: then the editor is ending.
Reply AddNetworkPicture(const Event&) {
  if (g_fetching) return Reply::None;
  const Text address = ReadText(kNetworkWindow, network::pic, Prop::Content);
  if (CompareText(address, Text()) == 0) {
    ShowMessage("不能为空！", 0, Text(), WindowHandle(kNetworkWindow));
    return Reply::None;
  }
  g_fetching = true;
  std::optional<Bytes> picture = RunWithEvents<Bytes>([address] { return HttpFetch(address); }, EditorEnding);
  g_fetching = false;
  if (picture) {
    WriteProperty(kMainWindow, 图片框1, Prop::Picture, std::move(*picture));
    WriteProperty(kMainWindow, 主窗口, Prop::Caption, JoinText("网络图片：", address));
    WriteProperty(kMainWindow, 主窗口, Prop::Width, 705);
    RecordCanvasPicture();
  }
  CloseNetworkWindow();
  return Reply::None;
}

}  // namespace zanvo::editor
