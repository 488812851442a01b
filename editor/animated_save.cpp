// 保存为动图: every frame of the canvas's animation composed off screen as the canvas shows
// it (the picture placed by the display mode, then the captions and the signature line
// drawn by their own painting code). A worker thread encodes; the GUI thread composes the
// next frame into a second bitmap meanwhile, so only those two frames and the encoder's
// own two are ever held.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "decode.h"
#include "editor_windows.h"
#include "externals.h"
#include "files.h"
#include "gif_encode.h"
#include "gif_frames.h"
#include "program.h"
#include "text.h"
#include "unit.h"

namespace zanvo::editor {
namespace {

std::atomic<bool> encoding{false};

// What composes the frames, owned by the GUI thread; the worker reads the bitmap between
// its requests only.
struct Composer {
  Bytes picture;  // the animation reads it as it goes
  std::unique_ptr<GifAnimation> animation;
  HWND canvas = nullptr;
  std::vector<HWND> overlays;
  int width = 0, height = 0, mode = 0;
  COLORREF background = 0;
  // Two bitmaps: the encoder reads one while the next frame is drawn into the other.
  HDC dc[2] = {};
  HBITMAP bitmap[2] = {};
  HGDIOBJ old[2] = {};
  uint32_t* bits[2] = {};
  bool started = false;

  ~Composer() {
    for (int i = 0; i < 2; ++i) {
      if (old[i]) SelectObject(dc[i], old[i]);
      if (bitmap[i]) DeleteObject(bitmap[i]);
      if (dc[i]) DeleteDC(dc[i]);
    }
  }
};

struct Job {
  HWND composer = nullptr;  // a message-only window of the GUI thread
  int width = 0, height = 0, frames = 0;
  int loopCount = 1;
  Text path;  // the desktop folder and the name's start; ".gif" follows
  Text number, stamp;
  Text chosen;  // a path the save dialog confirmed, replacing what is there
  const char* savedText = "已保存至桌面";
};

// Asks the composer window for the next frame into one of its bitmaps; the request its
// wParam points to gets the answer, and its event is set.
constexpr UINT kComposeNext = WM_APP + 1;
constexpr LRESULT kComposed = 1, kNoMore = 2, kComposeFailed = 3;
struct ComposeRequest {
  int bitmap = 0;
  HANDLE done = nullptr;
  LRESULT answer = kComposeFailed;
  const uint8_t* bgra = nullptr;
  int delay = 0;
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

// The next frame into the bitmap asked for; the first frame first, then each once.
LRESULT ComposeNext(Composer& c, ComposeRequest& r) {
  if (c.started && (!c.animation->Next() || c.animation->index() == 0)) return kNoMore;
  c.started = true;
  const int b = r.bitmap;
  try {
    ComposeFrame(c.dc[b], c.bits[b], c.width, c.height, *c.animation, c.mode, c.background, c.canvas, c.overlays);
  } catch (const std::bad_alloc&) { return kComposeFailed; }
  r.bgra = reinterpret_cast<const uint8_t*>(c.bits[b]);
  r.delay = c.animation->delay_ms();
  return kComposed;
}

LRESULT Answer(Composer* c, ComposeRequest& r) {
  r.answer = c ? ComposeNext(*c, r) : kComposeFailed;
  SetEvent(r.done);
  return r.answer;
}

LRESULT CALLBACK ComposerProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto* c = reinterpret_cast<Composer*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  switch (m) {
    case kComposeNext: return Answer(c, *reinterpret_cast<ComposeRequest*>(wp));
    case WM_NCDESTROY:
      SetWindowLongPtrW(w, GWLP_USERDATA, 0);
      delete c;
      break;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// A window that composes `c`'s frames on request and frees it when destroyed.
HWND ComposerWindow(std::unique_ptr<Composer> c) {
  static const wchar_t kClass[] = L"WTFrameComposer";
  static const bool registered = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ComposerProc;
    wc.hInstance = RuntimeModule();
    wc.lpszClassName = kClass;
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  HWND w = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, RuntimeModule(), nullptr);
  if (w) SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c.release()));
  return w;
}

// Everything the frames need, read now on the GUI thread; null when nothing can be composed.
std::unique_ptr<Composer> PrepareComposer(Bytes picture) {
  auto c = std::make_unique<Composer>();
  c->picture = std::move(picture);
  c->animation = GifAnimation::Open(c->picture.data(), c->picture.size());
  c->canvas = WindowHandle(kMainWindow, 图片框1);
  RECT client;
  if (!c->animation || c->animation->still() || !c->canvas || !GetClientRect(c->canvas, &client)) return nullptr;
  c->width = client.right, c->height = client.bottom;
  if (c->width < 1 || c->height < 1) return nullptr;
  c->mode = ReadInt(kMainWindow, 图片框1, Prop::DisplayMode);
  c->background = ToColorRef(ReadColour(kMainWindow, 图片框1, Prop::BackColour));
  c->overlays = OverlaysOf(c->canvas);

  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = c->width;
  bi.bmiHeader.biHeight = -c->height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  for (int i = 0; i < 2; ++i) {
    void* bits = nullptr;
    c->dc[i] = CreateCompatibleDC(nullptr);
    c->bitmap[i] = c->dc[i] ? CreateDIBSection(c->dc[i], &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!c->bitmap[i]) return nullptr;
    c->old[i] = SelectObject(c->dc[i], c->bitmap[i]);
    c->bits[i] = static_cast<uint32_t*>(bits);
  }
  return c;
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

// Events of the two requests, closed with them.
struct RequestEvents {
  ComposeRequest request[2];
  RequestEvents() {
    for (ComposeRequest& r : request) r.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~RequestEvents() {
    for (ComposeRequest& r : request)
      if (r.done) CloseHandle(r.done);
  }
  bool ready() const { return request[0].done && request[1].done; }
};

// Asks for the next frame into bitmap `b` without waiting.
bool Ask(HWND composer, ComposeRequest& r, int b) {
  r.bitmap = b;
  r.answer = kComposeFailed;
  ResetEvent(r.done);
  return PostMessageW(composer, kComposeNext, reinterpret_cast<WPARAM>(&r), 0) != 0;
}

// The answer to a request; a composer window gone meanwhile (the editor is closing) never
// answers, and its posted request went with it.
LRESULT AnswerTo(HWND composer, const ComposeRequest& r) {
  while (WaitForSingleObject(r.done, 100) == WAIT_TIMEOUT)
    if (!IsWindow(composer)) return kComposeFailed;
  return r.answer;
}

// The whole animation through the encoder, frame by frame; empty when it failed. `gone`
// is set when the composer window went away under it (the editor is closing). Every
// request asked is answered or dropped with its window before this returns: the requests
// live here.
std::string EncodeFrames(const Job& job, bool& gone) {
  GifEncodeOptions options;
  options.loop_count = job.loopCount;
  GifEncoder encoder;
  // A long animation on a large canvas may not fit in memory: the save fails, the editor
  // and the user's work stay.
  RequestEvents events;
  if (!events.ready() || !encoder.Begin(job.width, job.height, options)) return {};
  ComposeRequest* request = events.request;
  int current = 0;
  if (!Ask(job.composer, request[0], 0)) return {};
  LRESULT answer = AnswerTo(job.composer, request[0]);
  ULONGLONG shown = 0;
  for (;;) {
    if (answer == kNoMore) break;
    if (answer != kComposed) {
      gone = !IsWindow(job.composer);
      return {};
    }
    // The next frame is drawn while this one is encoded.
    const int next = 1 - current;
    const bool asked = Ask(job.composer, request[next], next);
    const bool added = encoder.Add(request[current].bgra, request[current].delay);
    answer = asked ? AnswerTo(job.composer, request[next]) : kComposeFailed;
    current = next;
    if (!added) return {};
    // The status bar repaints on the GUI thread, which would then spend as long on the
    // progress as on the frames: a few times a second is enough to read.
    const ULONGLONG now = GetTickCount64();
    if (encoder.written() > 0 && now - shown >= 100) {
      shown = now;
      StatusSetText(kMainWindow, 状态条1, 0,
                    JoinText("正在保存动图 ", ToText(encoder.written()), "/",
                             ToText(std::max(job.frames, encoder.written() + 1))));
    }
  }
  // The composer's bitmap, decoder and source go before the bytes are gathered.
  SendMessageW(job.composer, WM_CLOSE, 0, 0);
  std::string gif;
  encoder.Finish(gif);
  return gif;
}

void Encode(void* argument) {
  std::unique_ptr<Job> job(static_cast<Job*>(argument));
  bool gone = false;
  std::string gif;
  try {
    gif = EncodeFrames(*job, gone);
  } catch (const std::bad_alloc&) {
    gif.clear();  // no memory for the encoding: the save fails
  }
  SendMessageW(job->composer, WM_CLOSE, 0, 0);  // when the encoding stopped early
  if (gone) {
    encoding = false;
    return;
  }
  bool saved = false;
  if (!gif.empty()) {
    const Bytes file(std::move(gif));
    saved = job->chosen.empty() ? WriteOnDesktop(*job, file) : WriteWholeFile(job->chosen, file);
  }
  encoding = false;
  StatusSetText(kMainWindow, 状态条1, 0, saved ? job->savedText : "保存失败");
}

}  // namespace

bool CanvasPlaysAnimation() { return PictureBoxAnimates(kMainWindow, 图片框1); }

namespace {

// Composes on this thread and hands the encoding to a worker; `chosen` empty: the desktop.
void StartSave(const Text& chosen, const char* savedText) {
  if (encoding) {
    StatusSetText(kMainWindow, 状态条1, 0, "正在保存动图，请稍候");
    return;
  }
  const Text folder = SpecialFolder(kDesktopFolder);
  auto job = std::make_unique<Job>();
  Bytes picture = ReadBytes(kMainWindow, 图片框1, Prop::Picture);
  job->frames = CountGifImages(picture.data(), picture.size());
  job->loopCount = LoopCountOf(picture);
  std::unique_ptr<Composer> composer;
  try {
    if (!chosen.empty() || !folder.empty()) composer = PrepareComposer(std::move(picture));  // held once
  } catch (const std::bad_alloc&) {}
  if (!composer) {
    StatusSetText(kMainWindow, 状态条1, 0, "保存失败");
    return;
  }
  job->width = composer->width;
  job->height = composer->height;
  job->composer = ComposerWindow(std::move(composer));
  if (!job->composer) {
    StatusSetText(kMainWindow, 状态条1, 0, "保存失败");
    return;
  }
  job->path = JoinText(folder, "\\Zanvo");
  job->number = ToText(RandomNumber(0, 99999));
  job->stamp = ToText(CurrentTime());
  job->chosen = chosen;
  job->savedText = savedText;
  encoding = true;
  StatusSetText(kMainWindow, 状态条1, 0, "正在保存动图");
  HWND composerWindow = job->composer;
  Job* handed = job.release();
  if (!StartThread(Encode, handed)) {
    delete handed;
    DestroyWindow(composerWindow);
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
