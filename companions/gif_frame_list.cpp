// The frames of the GIF maker: adding them from files, the clipboard and drops, choosing,
// moving and removing them, their delays, and the strip of previews that shows them.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "clipboard.h"
#include "decode.h"
#include "files.h"
#include "gbk.h"
#include "gif_maker.h"
#include "text.h"

namespace zanvo::gif {

MakerState& Maker() {
  static MakerState state;
  return state;
}

void SetStatus(const Text& text) { StatusSetText(kGifWindow, 状态条1, 0, text); }

namespace {

constexpr int kPreviewSide = 72;
// Frames are kept at most this large: every frame is held whole in memory, and animations
// are stickers, not photo albums.
constexpr int kLargestFrameSide = 1000;
const char* const kBudgetText = "帧占用的内存已达上限，图片未加入";

// Every frame is held whole: without a bound a long animation or a few hundred photos
// would exhaust a 32-bit process. Test builds set a small one.
#ifndef ZANVO_GIF_FRAME_BUDGET
#define ZANVO_GIF_FRAME_BUDGET (256LL * 1024 * 1024)
#endif
constexpr int64_t kFrameMemoryBudget = ZANVO_GIF_FRAME_BUDGET;

// A frame and its preview, as the maker holds them.
struct HeldFrame {
  MakerFrame frame;
  std::string preview;
  int64_t bytes() const { return static_cast<int64_t>(frame.bgra.size() + preview.size()); }
};

int64_t HeldBytes() {
  const MakerState& m = Maker();
  int64_t held = 0;
  for (size_t i = 0; i < m.frames.size(); ++i)
    held += static_cast<int64_t>(m.frames[i].bgra.size() + m.previews[i].size());
  return held;
}

// Frames of one picture gathered before any is added: a picture comes whole or not at all.
class PictureFrames {
 public:
  explicit PictureFrames(int64_t room) : room_(room) {}
  // False once the frames would pass the budget, or memory was refused.
  bool Add(int width, int height, std::vector<uint8_t> bgra, int delay_ms) {
    if (refused_) return false;
    try {
      HeldFrame h{ShrinkToFit(MakerFrame{width, height, std::move(bgra), delay_ms}, kLargestFrameSide), {}};
      h.preview = PreviewBmp(h.frame, kPreviewSide);
      used_ += h.bytes();
      if (used_ > room_) return Refuse();
      frames_.push_back(std::move(h));
    } catch (const std::bad_alloc&) { return Refuse(); }
    return true;
  }
  bool refused() const { return refused_; }
  // Hands the frames to the maker; the number added.
  int Keep() {
    MakerState& m = Maker();
    for (HeldFrame& h : frames_) {
      m.frames.push_back(std::move(h.frame));
      m.previews.push_back(std::move(h.preview));
    }
    return static_cast<int>(frames_.size());
  }

 private:
  bool Refuse() {
    refused_ = true;
    frames_.clear();
    frames_.shrink_to_fit();
    return false;
  }
  int64_t room_;
  int64_t used_ = 0;
  bool refused_ = false;
  std::vector<HeldFrame> frames_;
};

// An animated GIF frame by frame: only the frame being composed is in memory besides
// those gathered, whatever the animation's length.
void GatherGif(const Bytes& bytes, PictureFrames& into) {
  std::unique_ptr<GifAnimation> a = GifAnimation::Open(bytes.data(), bytes.size());
  if (!a) return;
  if (a->still()) {
    into.Add(a->width(), a->height(), a->frame(), kDefaultFrameDelayMs);
    return;
  }
  do {
    if (!into.Add(a->width(), a->height(), a->frame(), a->delay_ms())) return;
  } while (a->Next() && a->index() != 0);
}

void GatherPicture(const Bytes& bytes, PictureFrames& into) {
  Picture picture = DecodePicture(bytes);
  for (PictureFrame& f : picture.frames)
    if (!into.Add(picture.width, picture.height, std::move(f.pixels), kDefaultFrameDelayMs)) return;
}

int FrameCount() { return static_cast<int>(Maker().frames.size()); }

Text FrameLabel(int index) {
  const MakerState& m = Maker();
  const Text number = ToText(index + 1);
  const Text delay = JoinText(FormatDelaySeconds(m.frames[index].delay_ms), "秒");
  return index == m.selected ? JoinText("【", number, "】", delay) : JoinText(number, "  ", delay);
}

void ShowLabels() {
  const MakerState& m = Maker();
  for (int i = 0; i < kStripLength; ++i) {
    const int index = m.firstShown + i;
    WriteProperty(kGifWindow, 帧号1 + i, Prop::Caption, index < FrameCount() ? FrameLabel(index) : Text());
  }
  WriteProperty(kGifWindow, 标签选中, Prop::Caption,
                m.selected < 0 ? JoinText("共", ToText(FrameCount()), "帧")
                               : JoinText("共", ToText(FrameCount()), "帧，已选第", ToText(m.selected + 1), "帧"));
}

void ShowPreviews() {
  const MakerState& m = Maker();
  for (int i = 0; i < kStripLength; ++i) {
    const int index = m.firstShown + i;
    WriteProperty(kGifWindow, 帧图1 + i, Prop::Picture, index < FrameCount() ? Bytes(m.previews[index]) : Bytes());
  }
}

// The selected frame's delay in the box, unless the box already says it.
void ShowDelay() {
  const MakerState& m = Maker();
  if (m.selected < 0) return;
  const int delay = m.frames[m.selected].delay_ms;
  if (ParseDelaySeconds(ReadText(kGifWindow, 延时框, Prop::Content).str()) != delay)
    WriteProperty(kGifWindow, 延时框, Prop::Content, Text(FormatDelaySeconds(delay)));
}

// Points the selection, and the strip's page, at a frame; true when the page changed.
bool MoveSelection(int index) {
  MakerState& m = Maker();
  const int firstShown = m.firstShown;
  m.selected = FrameCount() == 0 ? -1 : std::clamp(index, 0, FrameCount() - 1);
  if (m.selected >= 0) m.firstShown = m.selected / kStripLength * kStripLength;
  return m.firstShown != firstShown;
}

// The same frames, another one selected: the previews stay unless the page turned.
void Select(int index) {
  if (MoveSelection(index)) ShowPreviews();
  ShowLabels();
  ShowDelay();
}

// Frames were added, moved or removed: every preview may be another one now.
void SelectAfterChange(int index) {
  MoveSelection(index);
  RefreshStrip();
}

void ReportAdded(int added, int unreadable, bool refused = false) {
  if (refused)
    SetStatus(kBudgetText);
  else if (added > 0)
    SetStatus(JoinText("已加入", ToText(added), "帧"));
  else if (unreadable > 0)
    SetStatus("没有可加入的图片");
}

// Adds the pictures of files; the last frame added ends up selected.
void AddFiles(const std::vector<std::wstring>& paths) {
  int added = 0, unreadable = 0;
  bool refused = false;
  for (const std::wstring& path : paths) {
    bool tooMuch = false;
    const int n = AddPictureBytes(ReadWholeFile(PathFromWide(path)), &tooMuch);
    added += n;
    unreadable += n == 0 && !tooMuch;
    refused |= tooMuch;
  }
  if (added > 0) SelectAfterChange(FrameCount() - 1);
  ReportAdded(added, unreadable, refused);
}

void Swap(int a, int b) {
  MakerState& m = Maker();
  std::swap(m.frames[a], m.frames[b]);
  std::swap(m.previews[a], m.previews[b]);
}

bool Busy() { return Maker().encoding; }

}  // namespace

int AddPictureBytes(const Bytes& bytes, bool* refused) {
  PictureFrames frames(kFrameMemoryBudget - HeldBytes());
  if (RecognisePicture(bytes.data(), bytes.size()) == PictureFormat::kGif)
    GatherGif(bytes, frames);
  else
    GatherPicture(bytes, frames);
  if (refused) *refused = frames.refused();
  return frames.refused() ? 0 : frames.Keep();
}

void RefreshStrip() {
  ShowPreviews();
  ShowLabels();
  ShowDelay();
}

Reply AddPictureFiles(const Event&) {
  if (Busy()) return Reply::None;
  // Each time the dialog opens with an empty name.
  WriteProperty(kGifWindow, 通用对话框1, Prop::FileName, Text());
  if (!OpenCommonDialog(kGifWindow, 通用对话框1)) return Reply::None;
  AddFiles(ChosenFiles(kGifWindow, 通用对话框1));
  return Reply::None;
}

Reply AddClipboardPicture(const Event&) {
  if (Busy()) return Reply::None;
  std::vector<std::wstring> files;
  Bytes png, bitmap;
  {
    const ClipboardOpen clipboard(WindowHandle(kGifWindow));
    if (!clipboard.opened()) {
      SetStatus("剪贴板中没有图片");
      return Reply::None;
    }
    files = ClipboardFiles();
    // PNG first (it keeps transparency), the bitmap when the PNG is no picture.
    if (files.empty()) png = ClipboardPng();
    if (files.empty()) bitmap = ClipboardBitmap();
  }
  if (!files.empty()) {
    AddFiles(files);
    return Reply::None;
  }
  bool refused = false;
  int added = AddPictureBytes(png, &refused);
  if (added == 0 && !refused) added = AddPictureBytes(bitmap, &refused);
  if (refused) {
    SetStatus(kBudgetText);
    return Reply::None;
  }
  if (added == 0) {
    SetStatus("剪贴板中没有图片");
    return Reply::None;
  }
  SelectAfterChange(FrameCount() - 1);
  ReportAdded(added, 0);
  return Reply::None;
}

// Several dropped names arrive as one text, each followed by CR LF.
Reply AddDroppedFiles(const Event& e) {
  if (Busy()) return Reply::None;
  AddFiles(e.paths);
  return Reply::None;
}

Reply SelectShownFrame(const Event& e) {
  const int index = Maker().firstShown + (e.unit - 帧图1);
  if (index < FrameCount()) Select(index);
  return Reply::None;
}

Reply ShowPreviousPage(const Event&) {
  MakerState& m = Maker();
  m.firstShown = std::max(0, m.firstShown - kStripLength);
  RefreshStrip();
  return Reply::None;
}

Reply ShowNextPage(const Event&) {
  MakerState& m = Maker();
  if (m.firstShown + kStripLength < FrameCount()) m.firstShown += kStripLength;
  RefreshStrip();
  return Reply::None;
}

Reply MoveFrameUp(const Event&) {
  const int s = Maker().selected;
  if (Busy() || s <= 0) return Reply::None;
  Swap(s, s - 1);
  SelectAfterChange(s - 1);
  return Reply::None;
}

Reply MoveFrameDown(const Event&) {
  const int s = Maker().selected;
  if (Busy() || s < 0 || s + 1 >= FrameCount()) return Reply::None;
  Swap(s, s + 1);
  SelectAfterChange(s + 1);
  return Reply::None;
}

Reply RemoveFrame(const Event&) {
  MakerState& m = Maker();
  const int s = m.selected;
  if (Busy() || s < 0) return Reply::None;
  m.frames.erase(m.frames.begin() + s);
  m.previews.erase(m.previews.begin() + s);
  if (m.firstShown >= FrameCount()) m.firstShown = std::max(0, m.firstShown - kStripLength);
  SelectAfterChange(std::min(s, FrameCount() - 1));
  return Reply::None;
}

// Typed delays apply to the selected frame as soon as they read as seconds.
Reply ApplyDelay(const Event&) {
  MakerState& m = Maker();
  if (Busy() || m.selected < 0) return Reply::None;
  const int delay = ParseDelaySeconds(ReadText(kGifWindow, 延时框, Prop::Content).str());
  if (delay < 0 || delay == m.frames[m.selected].delay_ms) return Reply::None;
  m.frames[m.selected].delay_ms = delay;
  ShowLabels();
  return Reply::None;
}

}  // namespace zanvo::gif
