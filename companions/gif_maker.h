// gif.dll's window "Gif制作(测试版)": the frames a user collects, their previews and
// delays, and the animation made of them on a worker thread.
#pragma once
#include <vector>

#include "gif_frames.h"
#include "window.h"

namespace zanvo::gif {

enum WindowId { kGifWindow = 1 };

// Units of the window, in definition order (the window itself is 0).
// clang-format off
enum GifUnit : int {
  窗口 = 0,
  标签帧列表, 帧图1, 帧图2, 帧图3, 帧图4, 帧图5, 帧图6, 帧号1, 帧号2, 帧号3, 帧号4, 帧号5, 帧号6,
  按钮上一页, 按钮下一页, 标签选中, 按钮加入图片, 按钮加入剪贴板, 按钮上移, 按钮下移, 按钮删除,
  标签延时, 延时框, 选择框循环, 选择框抖动, 标签提示, 进度条, 标签预览, 预览图, 按钮预览, 按钮保存,
  拖放对象1, 状态条1, 通用对话框1,
  kGifUnitCount
};
// clang-format on
constexpr int kStripLength = 6;  // previews shown at once

extern const WindowDef kGifWindowDef;

// What the window holds while it is open.
struct MakerState {
  std::vector<MakerFrame> frames;
  std::vector<std::string> previews;  // a BMP per frame, for the strip
  int selected = -1;                  // index into frames, -1 none
  int firstShown = 0;                 // the frame in the strip's first place
  bool encoding = false;
};
MakerState& Maker();

// The status bar's text.
void SetStatus(const Text& text);

// Frames in: pictures of every format the canvas reads; an animated GIF adds each frame.
// The number of frames added. A picture whose frames would pass the maker's memory
// budget, or whose memory is refused, adds none and sets `refused`.
int AddPictureBytes(const Bytes& bytes, bool* refused = nullptr);
void RefreshStrip();

// Handlers.
Reply GifWindowCreated(const Event&);
Reply GifWindowCanClose(const Event&);
Reply AddPictureFiles(const Event&);
Reply AddClipboardPicture(const Event&);
Reply AddDroppedFiles(const Event&);
Reply SelectShownFrame(const Event&);
Reply ShowPreviousPage(const Event&);
Reply ShowNextPage(const Event&);
Reply MoveFrameUp(const Event&);
Reply MoveFrameDown(const Event&);
Reply RemoveFrame(const Event&);
Reply ApplyDelay(const Event&);
Reply PreviewAnimation(const Event&);
Reply SaveAnimation(const Event&);

// Stops an encoding that is running; its result is then dropped.
void CancelEncoding();

}  // namespace zanvo::gif
