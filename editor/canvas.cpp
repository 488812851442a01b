// Canvas size, display mode, framing and the grey signature line.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "picture_box.h"
#include "text.h"
#include "editor_windows.h"

namespace zanvo::editor {

Reply ApplyDisplayMode(const Event&) {
  int mode = ReadInt(kMainWindow, 组合框1, Prop::Selection);
  // 自由调整 starts where the picture lies now: a move by nothing frames it there.
  const bool framedHere = mode == 3 && MovePictureBoxPicture(kMainWindow, 图片框1, 0, 0);
  if (!framedHere && mode >= 0 && mode <= 3) WriteProperty(kMainWindow, 图片框1, Prop::DisplayMode, mode);
  RecordCanvas();
  return Reply::None;
}

namespace {

// Turns of the wheel, and key presses, soon after one another are one step each.
constexpr int kWheelBurst = 图片框1;
constexpr int kKeyBurst = -图片框1;

void ShowFramed(int burst) {
  WriteProperty(kMainWindow, 组合框1, Prop::Selection, 3);
  RecordCanvas(burst);
}

}  // namespace

// A drag is one step: nothing is recorded while it moves the picture.
Reply NoteFraming(const Event& e) {
  if (e.x == 2) {
    HoldCanvasRecords(true);
    return Reply::None;
  }
  if (e.x == 1) HoldCanvasRecords(false);
  ShowFramed(e.x == 1 ? 0 : kWheelBurst);
  return Reply::None;
}

// Arrow keys move the picture (Shift: ten pixels), + and - zoom around the canvas's centre,
// 0 returns to the display mode framing started from. False: the key was taken.
Reply FrameFromKeys(const Event& e) {
  if (e.keys & (kCtrlKey | kAltKey)) return Reply::None;
  const int step = (e.keys & kShiftKey) ? 10 : 1;
  bool framed = false;
  switch (e.key) {
    case VK_LEFT: framed = MovePictureBoxPicture(kMainWindow, 图片框1, -step, 0); break;
    case VK_RIGHT: framed = MovePictureBoxPicture(kMainWindow, 图片框1, step, 0); break;
    case VK_UP: framed = MovePictureBoxPicture(kMainWindow, 图片框1, 0, -step); break;
    case VK_DOWN: framed = MovePictureBoxPicture(kMainWindow, 图片框1, 0, step); break;
    case VK_ADD:
    case VK_OEM_PLUS: framed = ZoomPictureBoxPicture(kMainWindow, 图片框1, kZoomStep); break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS: framed = ZoomPictureBoxPicture(kMainWindow, 图片框1, 1 / kZoomStep); break;
    case '0':
    case VK_NUMPAD0: {
      if (ReadInt(kMainWindow, 图片框1, Prop::DisplayMode) != 3) return Reply::None;
      WriteProperty(kMainWindow, 组合框1, Prop::Selection, UnframePictureBox(kMainWindow, 图片框1));
      RecordCanvas();
      return Reply::False;
    }
    default: return Reply::None;
  }
  if (!framed) return Reply::None;
  ShowFramed(kKeyBurst);
  return Reply::False;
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
