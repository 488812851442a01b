// The frames of the GIF maker: adding them from files, the clipboard and drops, choosing,
// moving and removing them, their delays, and the strip of previews that shows them.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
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

void AddFrame(MakerFrame frame) {
  MakerState& m = Maker();
  m.previews.push_back(PreviewBmp(frame, kPreviewSide));
  m.frames.push_back(std::move(frame));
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

void ReportAdded(int added, int unreadable) {
  if (added > 0)
    SetStatus(JoinText("已加入", ToText(added), "帧"));
  else if (unreadable > 0)
    SetStatus("没有可加入的图片");
}

// Adds the pictures of files; the last frame added ends up selected.
void AddFiles(const std::vector<std::wstring>& paths) {
  int added = 0, unreadable = 0;
  for (const std::wstring& path : paths) {
    const int n = AddPictureBytes(ReadWholeFile(FromWide(path)));
    added += n;
    unreadable += n == 0;
  }
  if (added > 0) SelectAfterChange(FrameCount() - 1);
  ReportAdded(added, unreadable);
}

// The open dialog's answer with several files: the folder, then each name.
std::vector<std::wstring> ChosenPaths(const std::wstring& buffer) {
  std::vector<std::wstring> parts;
  for (size_t at = 0; at < buffer.size() && buffer[at];) {
    const size_t end = buffer.find(L'\0', at);
    parts.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  if (parts.size() <= 1) return parts;
  std::vector<std::wstring> paths;
  const std::wstring folder = parts[0].back() == L'\\' ? parts[0] : parts[0] + L"\\";
  for (size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
  return paths;
}

void Swap(int a, int b) {
  MakerState& m = Maker();
  std::swap(m.frames[a], m.frames[b]);
  std::swap(m.previews[a], m.previews[b]);
}

bool Busy() { return Maker().encoding; }

}  // namespace

int AddPictureBytes(const Bytes& bytes) {
  Picture picture = DecodePicture(bytes);
  const bool animated = picture.frames.size() > 1;
  for (PictureFrame& f : picture.frames)
    AddFrame(ShrinkToFit(
        MakerFrame{picture.width, picture.height, std::move(f.pixels), animated ? f.delay_ms : kDefaultFrameDelayMs},
        kLargestFrameSide));
  return static_cast<int>(picture.frames.size());
}

void RefreshStrip() {
  ShowPreviews();
  ShowLabels();
  ShowDelay();
}

Reply AddPictureFiles(const Event&) {
  if (Busy()) return Reply::None;
  std::wstring buffer(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = WindowHandle(kGifWindow);
  ofn.lpstrFilter =
      L"图片文件 (bmp, jpg, png, gif, ico, cur, pcx)\0*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.png;*.gif;*.ico;*.cur;*.pcx\0"
      L"所有文件\0*.*\0";
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = L"加入图片";
  ofn.Flags =
      OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&ofn)) return Reply::None;
  if (!IsWindowLoaded(kGifWindow)) return Reply::None;
  AddFiles(ChosenPaths(buffer));
  return Reply::None;
}

Reply AddClipboardPicture(const Event&) {
  if (Busy()) return Reply::None;
  if (!OpenClipboard(WindowHandle(kGifWindow))) {
    SetStatus("剪贴板中没有图片");
    return Reply::None;
  }
  const std::vector<std::wstring> files = ClipboardFiles();
  // PNG first (it keeps transparency), the bitmap when the PNG is no picture.
  const Bytes png = files.empty() ? ClipboardPng() : Bytes();
  const Bytes bitmap = files.empty() ? ClipboardBitmap() : Bytes();
  CloseClipboard();
  if (!files.empty()) {
    AddFiles(files);
    return Reply::None;
  }
  int added = AddPictureBytes(png);
  if (added == 0) added = AddPictureBytes(bitmap);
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
  std::vector<std::wstring> paths;
  const std::wstring all = ToWide(e.text);
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find(L"\r\n", at);
    if (end == std::wstring::npos) end = all.size();
    if (end > at) paths.push_back(all.substr(at, end - at));
    at = end + 2;
  }
  AddFiles(paths);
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
