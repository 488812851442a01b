// 保存为动图: every frame of the canvas's animation composed off screen as the canvas shows
// it (the picture placed by the display mode, then the captions and the signature line
// drawn by their own painting code), encoded on a worker thread and saved on the desktop.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "decode.h"
#include "editor_windows.h"
#include "externals.h"
#include "files.h"
#include "gif_encode.h"
#include "text.h"
#include "unit.h"

namespace zanvo::editor {
namespace {

std::atomic<bool> encoding{false};

struct Job {
  int width = 0, height = 0;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<int> delays;
  int loopCount = 1;
  Text path;  // the desktop folder and the name's start; ".gif" follows
  Text number, stamp;
  Text chosen;  // a path the save dialog confirmed, replacing what is there
  const char* savedText = "已保存至桌面";
};

// The source's loop count as the encoder takes it: 0 forever, n plays n times; without a
// loop block a GIF plays once.
int LoopCountOf(const Bytes& gif) {
  static const char kBlock[] = "NETSCAPE2.0";
  const std::string& s = gif.str();
  const size_t at = s.find(kBlock);
  if (at == std::string::npos || at + 11 + 4 > s.size()) return 1;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + at + 11;
  if (p[0] != 3 || p[1] != 1) return 1;
  const int stored = p[2] | p[3] << 8;
  return stored == 0 ? 0 : stored + 1;
}

// The transparent windows lying over the canvas, bottom first: the captions and the
// signature line.
std::vector<HWND> OverlaysOf(HWND canvas) {
  std::vector<HWND> found;
  RECT area, r, part;
  GetWindowRect(canvas, &area);
  HWND parent = GetParent(canvas);
  for (HWND c = GetWindow(GetWindow(parent, GW_CHILD), GW_HWNDLAST); c; c = GetWindow(c, GW_HWNDPREV)) {
    GetWindowRect(c, &r);
    if (c != canvas && (GetWindowLongPtrW(c, GWL_EXSTYLE) & WS_EX_TRANSPARENT) && IsWindowVisible(c) &&
        IntersectRect(&part, &r, &area))
      found.push_back(c);
  }
  return found;
}

// One frame: the background, the placed picture, the overlays, every pixel opaque.
void ComposeFrame(HDC dc, uint32_t* bits, int w, int h, const GifAnimation& a, int mode, COLORREF background,
                  HWND canvas, const std::vector<HWND>& overlays) {
  RECT all{0, 0, w, h};
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  const PlacedPicture p = PlaceFrame(a.frame().data(), a.width(), a.height(), true, BoxView{w, h, mode, background});
  if (!p.empty()) {
    const PictureRect r = mode == 0 ? PictureRect{0, 0, p.width, p.height} : p.placed;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, r.left, r.top, r.width, r.height, 0, 0, p.width, p.height, p.pixels.data(), &bi, DIB_RGB_COLORS,
                  SRCCOPY);
  }
  RECT box;
  GetWindowRect(canvas, &box);
  for (HWND o : overlays) {
    RECT r;
    GetWindowRect(o, &r);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, w, h);
    SetViewportOrgEx(dc, r.left - box.left, r.top - box.top, nullptr);
    SendMessageW(o, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    RestoreDC(dc, saved);
  }
  GdiFlush();
  for (int i = 0; i < w * h; ++i) bits[i] |= 0xFF000000u;  // GDI's text leaves alpha at 0
}

// Every frame once, from the first; false when nothing could be composed.
bool ComposeAll(const Bytes& picture, Job& job) {
  std::unique_ptr<GifAnimation> a = GifAnimation::Open(picture.data(), picture.size());
  HWND canvas = WindowHandle(kMainWindow, 图片框1);
  RECT client;
  if (!a || a->still() || !canvas || !GetClientRect(canvas, &client)) return false;
  const int w = client.right, h = client.bottom;
  if (w < 1 || h < 1) return false;
  const int mode = ReadInt(kMainWindow, 图片框1, Prop::DisplayMode);
  const COLORREF background = ToColorRef(ReadColour(kMainWindow, 图片框1, Prop::BackColour));
  const std::vector<HWND> overlays = OverlaysOf(canvas);

  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = dc ? CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!bitmap) {
    if (dc) DeleteDC(dc);
    return false;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  job.width = w;
  job.height = h;
  // A long animation on a large canvas may not fit in memory: the save fails, the editor
  // and the user's work stay.
  bool composed = true;
  try {
    do {
      ComposeFrame(dc, static_cast<uint32_t*>(bits), w, h, *a, mode, background, canvas, overlays);
      const auto* b = static_cast<const uint8_t*>(bits);
      job.frames.emplace_back(b, b + static_cast<size_t>(w) * h * 4);
      job.delays.push_back(a->delay_ms());
    } while (a->Next() && a->index() != 0);
  } catch (const std::bad_alloc&) {
    composed = false;
    job.frames = {};
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return composed;
}

// Two saves in the same second draw the same number: then the next is drawn.
bool WriteOnDesktop(const Job& job, const Bytes& gif) {
  Text number = job.number;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (attempt > 0) number = ToText(RandomNumber(0, 99999));
    switch (WriteNewFile(JoinText(job.path, number, job.stamp, ".gif"), gif)) {
      case Written::Done: return true;
      case Written::Failed: return false;
      case Written::Exists: break;
    }
  }
  return false;
}

void Encode(void* argument) {
  std::unique_ptr<Job> job(static_cast<Job*>(argument));
  std::vector<uint8_t> gif;
  try {
    std::vector<GifSourceFrame> frames;
    for (size_t i = 0; i < job->frames.size(); ++i) frames.push_back({job->frames[i].data(), job->delays[i]});
    GifEncodeOptions options;
    options.loop_count = job->loopCount;
    const int count = static_cast<int>(frames.size());
    gif = EncodeGif(job->width, job->height, frames, options, [count](int done, int) {
      StatusSetText(kMainWindow, 状态条1, 0, JoinText("正在保存动图 ", ToText(done), "/", ToText(count)));
      return true;
    });
  } catch (const std::bad_alloc&) {
    gif.clear();  // no memory for the encoding: the save fails
  }
  job->frames = {};
  const Bytes file(gif.data(), gif.size());
  const bool saved =
      !gif.empty() && (job->chosen.empty() ? WriteOnDesktop(*job, file) : WriteWholeFile(job->chosen, file));
  encoding = false;
  StatusSetText(kMainWindow, 状态条1, 0, saved ? job->savedText : "保存失败");
}

}  // namespace

bool CanvasPlaysAnimation() {
  const Bytes picture = ReadBytes(kMainWindow, 图片框1, Prop::Picture);
  std::unique_ptr<GifAnimation> a = GifAnimation::Open(picture.data(), picture.size());
  return a && !a->still();
}

namespace {

// Composes on this thread and hands the encoding to a worker; `chosen` empty: the desktop.
void StartSave(const Text& chosen, const char* savedText) {
  if (encoding) {
    StatusSetText(kMainWindow, 状态条1, 0, "正在保存动图，请稍候");
    return;
  }
  const Text folder = SpecialFolder(kDesktopFolder);
  auto job = std::make_unique<Job>();
  const Bytes picture = ReadBytes(kMainWindow, 图片框1, Prop::Picture);
  if ((chosen.empty() && folder.empty()) || !ComposeAll(picture, *job)) {
    StatusSetText(kMainWindow, 状态条1, 0, "保存失败");
    return;
  }
  job->loopCount = LoopCountOf(picture);
  job->path = JoinText(folder, "\\Zanvo");
  job->number = ToText(RandomNumber(0, 99999));
  job->stamp = ToText(CurrentTime());
  job->chosen = chosen;
  job->savedText = savedText;
  encoding = true;
  StatusSetText(kMainWindow, 状态条1, 0, "正在保存动图");
  Job* handed = job.release();
  if (!StartThread(Encode, handed)) {
    delete handed;
    encoding = false;
    StatusSetText(kMainWindow, 状态条1, 0, "保存失败");
  }
}

}  // namespace

Reply SaveAnimation(const Event&) {
  StartSave(Text(), "已保存至桌面");
  return Reply::None;
}

void SaveAnimationAs(const Text& path) { StartSave(path, "已保存"); }

}  // namespace zanvo::editor
