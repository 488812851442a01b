// Canvas size, display mode and the grey signature line.
#include <algorithm>
#include <cstdint>

#include "text.h"
#include "editor_windows.h"

namespace zanvo::editor {

Reply ApplyDisplayMode(const Event&) {
  int mode = ReadInt(kMainWindow, 组合框1, Prop::Selection);
  if (mode >= 0 && mode <= 2) WriteProperty(kMainWindow, 图片框1, Prop::DisplayMode, mode);
  RecordCanvas();
  return Reply::None;
}

Reply ApplyCanvasSize(const Event&) {
  int width = ToInt(ReadText(kMainWindow, x, Prop::Content));
  int height = ToInt(ReadText(kMainWindow, y, Prop::Content));
  if (width > 250 || height > 250) {
    StatusSetText(kMainWindow, 状态条1, 0, "图片框大小超出范围！X<250 Y<250");
    DelayWithEvents(5000);
    StatusSetText(kMainWindow, 状态条1, 0, "");
    return Reply::None;
  }
  WriteProperty(kMainWindow, 图片框1, Prop::Width, width);
  WriteProperty(kMainWindow, 图片框1, Prop::Height, height);
  WriteProperty(kMainWindow, 图片框1, Prop::Left, 10);
  WriteProperty(kMainWindow, 图片框1, Prop::Top, 10);
  RecordCanvas();
  return Reply::None;
}

namespace {

void ShowSignature() {
  bool on = ReadBool(kMainWindow, 选择框1, Prop::Checked);
  WriteProperty(kMainWindow, 透明标签1, Prop::Visible, on);
  WriteProperty(kMainWindow, banquan, Prop::Disabled, !on);
  if (!on) return;
  WriteProperty(kMainWindow, 透明标签1, Prop::Caption,
                JoinText("by：@", ReadText(kMainWindow, banquan, Prop::Content)));
  WriteProperty(kMainWindow, 透明标签1, Prop::TextColour, Colour{0xC0C0C0});
  WriteProperty(kMainWindow, 透明标签1, Prop::Left, 12);
  // Nine pixels above the canvas's bottom edge; any typed height, even the lowest, saturates.
  int64_t top = static_cast<int64_t>(ToInt(ReadText(kMainWindow, y, Prop::Content))) - 9;
  WriteProperty(kMainWindow, 透明标签1, Prop::Top,
                static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)));
}

}  // namespace

// The line and its text typed between two ticks of the clock are one burst.
Reply RefreshSignature(const Event&) {
  ShowSignature();
  RecordCanvas(banquan);
  return Reply::None;
}

}  // namespace zanvo::editor
