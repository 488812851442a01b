// 保存为动图 of a 100-frame 250 x 250 animation with two captions, through the editor's
// main window in this process; bench/animated_save_bench.sh runs it and ImageMagick doing
// the same job in the same run:
//   animated_save_bench <folder>
// writes <folder>\source.gif, saves the animation onto <folder> as the desktop, and prints
// "zanvo ms=<time> bytes=<size> peak=<bytes>" (peak: the working set's peak above what it
// was before the save).
#include <windows.h>
#include <psapi.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop_state.h"
#include "editor_in_process.h"
#include "files.h"
#include "gbk.h"
#include "gif_encode.h"
#include "text.h"

using namespace zanvo;
using namespace zanvo::editor;

namespace {

constexpr int kSide = 250, kFrames = 100;

// A moving gradient with a ball: every frame differs, as in a real clip.
std::vector<uint8_t> Frame(int f) {
  std::vector<uint8_t> px(static_cast<size_t>(kSide) * kSide * 4);
  const double bx = 125 + 90 * std::cos(f * 0.13), by = 125 + 90 * std::sin(f * 0.17);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * kSide + x) * 4];
      const bool ball = (x - bx) * (x - bx) + (y - by) * (y - by) < 900;
      p[0] = ball ? 40 : static_cast<uint8_t>(x + f);
      p[1] = ball ? 40 : static_cast<uint8_t>(y * 2 - f);
      p[2] = ball ? 220 : static_cast<uint8_t>((x + y) / 2);
      p[3] = 255;
    }
  return px;
}

size_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA a{};
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a) ? a.nFileSizeLow : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: animated_save_bench <folder>\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  std::vector<std::vector<uint8_t>> frames;
  std::vector<GifSourceFrame> source;
  for (int f = 0; f < kFrames; ++f) frames.push_back(Frame(f));
  for (const auto& f : frames) source.push_back({f.data(), 80});
  const std::vector<uint8_t> gif = EncodeGif(kSide, kSide, source);
  frames.clear();
  const std::wstring sourcePath = folder + L"\\source.gif";
  if (!WriteWholeFile(FromWide(sourcePath), Bytes(gif.data(), gif.size()))) return 1;

  desktop_state::DesktopRedirect redirect;
  desktop_state::DesktopRedirect::Set(folder);
  if (!LoadEditorInProcess()) return 1;
  WriteProperty(kMainWindow, 图片框1, Prop::Picture, Bytes(gif.data(), gif.size()));
  struct Caption {
    int unit;
    const char* text;
    int left, top;
  };
  for (Caption c : {Caption{wb1, "Zanvo caption one", 20, 30}, Caption{wb2, "and caption two", 20, 200}}) {
    WriteProperty(kMainWindow, c.unit, Prop::Caption, Text(c.text));
    WriteProperty(kMainWindow, c.unit, Prop::Left, c.left);
    WriteProperty(kMainWindow, c.unit, Prop::Top, c.top);
    WriteProperty(kMainWindow, c.unit, Prop::Visible, true);
    WriteFontField(kMainWindow, c.unit, FontField::Size, 16);
    WriteProperty(kMainWindow, c.unit, Prop::TextColour, Colour{RGB(255, 255, 255)});
    WriteProperty(kMainWindow, c.unit, Prop::Outline, true);
  }
  ProcessEvents();

  PROCESS_MEMORY_COUNTERS before{}, after{};
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  LARGE_INTEGER freq, start, end;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&start);
  SaveAnimation(Event{});
  HWND bar = WindowHandle(kMainWindow, 状态条1);
  for (int i = 0; i < 60000; ++i) {
    ProcessEvents();
    wchar_t text[64] = {};
    SendMessageW(bar, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
    if (std::wstring(text) == L"已保存至桌面" || std::wstring(text) == L"保存失败") break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  QueryPerformanceCounter(&end);
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  const double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);

  std::wstring saved;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\Zanvo*.gif").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    saved = folder + L"\\" + found.cFileName;
    FindClose(search);
  }
  std::printf("zanvo ms=%.0f bytes=%zu peak=%.0f\n", ms, saved.empty() ? 0 : FileSize(saved),
              static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize));
  UnloadWindow(kMainWindow, true);
  return saved.empty() ? 1 : 0;
}
