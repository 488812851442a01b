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
  return Reply::None;
}

Reply LoadNetworkPictureWindow(const Event&) {
  LoadWindow(kNetworkWindow, nullptr, true);
  return Reply::None;
}

// Several dropped names arrive as one text and are read as one path: that fails and
// clears the canvas, as the user sees it.
Reply DropPicture(const Event& e) {
  WriteProperty(kMainWindow, 主窗口, Prop::Caption, JoinText("本地图片：", e.text));
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, ReadWholeFile(e.text));
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 690);
  return Reply::None;
}

// The address is used exactly as typed: no scheme added, no spaces trimmed.
Reply AddNetworkPicture(const Event&) {
  if (CompareText(ReadText(kNetworkWindow, network::pic, Prop::Content), Text()) == 0) {
    ShowMessage("不能为空！", 0);
    return Reply::None;
  }
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, HttpFetch(ReadText(kNetworkWindow, network::pic, Prop::Content)));
  WriteProperty(kMainWindow, 主窗口, Prop::Caption,
                JoinText("网络图片：", ReadText(kNetworkWindow, network::pic, Prop::Content)));
  WriteProperty(kMainWindow, 主窗口, Prop::Width, 705);
  UnloadWindow(kNetworkWindow);
  return Reply::None;
}

}  // namespace zanvo::editor
