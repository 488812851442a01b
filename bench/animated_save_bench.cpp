// 保存为动图 of a 100-frame 250 x 250 animation with two captions, through the editor's
// main window in this process; bench/animated_save_bench.sh runs it and ImageMagick doing
// the same job in the same run:
//   animated_save_bench <folder>
// writes <folder>\source.gif, saves the animation onto <folder> as the desktop, and prints
// "zanvo ms=<time> bytes=<size> peak=<bytes> ..." (peak: the most the C heap held during the
// save above what it held before, with the composing bitmap's bytes added; the working
// set's peak follows, reset first where the system lets it, though it also counts what
// Wine loads on first use and, on the second save, misses memory the first one freed).
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cmath>
#include <cstring>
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

// The C heap's bytes in use and their peak, counted by replacing this program's imports of
// malloc, calloc, realloc and free (the editor and giflib are linked into it).
std::atomic<long long> g_live{0}, g_peak{0};
void* (*g_malloc)(size_t);
void* (*g_calloc)(size_t, size_t);
void* (*g_realloc)(void*, size_t);
void (*g_free)(void*);
size_t (*g_msize)(void*);

void Count(long long bytes) {
  const long long now = g_live += bytes;
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
}
void* CountedMalloc(size_t n) {
  void* p = g_malloc(n);
  if (p) Count(static_cast<long long>(g_msize(p)));
  return p;
}
void* CountedCalloc(size_t n, size_t size) {
  void* p = g_calloc(n, size);
  if (p) Count(static_cast<long long>(g_msize(p)));
  return p;
}
void* CountedRealloc(void* old, size_t n) {
  const long long before = old ? static_cast<long long>(g_msize(old)) : 0;
  void* p = g_realloc(old, n);
  if (p || n == 0) Count(-before);
  if (p) Count(static_cast<long long>(g_msize(p)));
  return p;
}
void CountedFree(void* p) {
  if (p) Count(-static_cast<long long>(g_msize(p)));
  g_free(p);
}

// Points this program's imports of the heap functions at the counting ones.
bool CountHeap() {
  auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleW(nullptr));
  const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int hooked = 0;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    HMODULE crt = GetModuleHandleA(reinterpret_cast<const char*>(base + d->Name));
    if (!crt || !GetProcAddress(crt, "_msize")) continue;
    g_msize = reinterpret_cast<size_t (*)(void*)>(reinterpret_cast<void*>(GetProcAddress(crt, "_msize")));
    const auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name =
          reinterpret_cast<const char*>(reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
      void* counted = nullptr;
      void** original = nullptr;
      if (!std::strcmp(name, "malloc"))
        counted = reinterpret_cast<void*>(CountedMalloc), original = reinterpret_cast<void**>(&g_malloc);
      if (!std::strcmp(name, "calloc"))
        counted = reinterpret_cast<void*>(CountedCalloc), original = reinterpret_cast<void**>(&g_calloc);
      if (!std::strcmp(name, "realloc"))
        counted = reinterpret_cast<void*>(CountedRealloc), original = reinterpret_cast<void**>(&g_realloc);
      if (!std::strcmp(name, "free"))
        counted = reinterpret_cast<void*>(CountedFree), original = reinterpret_cast<void**>(&g_free);
      if (!counted) continue;
      *original = reinterpret_cast<void*>(slots->u1.Function);
      DWORD was;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &was);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(counted);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, was, &was);
      ++hooked;
    }
  }
  return hooked == 4;
}

// Under Wine the peak working set is Linux's peak resident size, which writing "5" to
// clear_refs brings down to what is resident now. Elsewhere the peak stays as it was.
void ResetPeakWorkingSet() {
  HANDLE f = CreateFileW(L"Z:\\proc\\self\\clear_refs", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "the peak working set could not be reset\n");
    return;
  }
  DWORD written = 0;
  WriteFile(f, "5", 1, &written, nullptr);
  CloseHandle(f);
}

struct Save {
  double ms = 0;
  size_t bytes = 0;  // of the file saved, 0 when none
  double peak = 0;   // the working set's peak above where it began
  double heap = 0;   // the C heap's peak above where it began
};

// One 保存为动图 through the editor, until the status bar says it is done; the file is
// then removed for the next.
Save SaveOnce(const std::wstring& folder) {
  PROCESS_MEMORY_COUNTERS before{}, after{};
  ResetPeakWorkingSet();
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  const long long heapBefore = g_live.load();
  g_peak = heapBefore;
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
  Save s;
  s.ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
  s.peak = static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(before.WorkingSetSize);
  s.heap = static_cast<double>(g_peak.load() - heapBefore);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\Zanvo*.gif").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    const std::wstring saved = folder + L"\\" + found.cFileName;
    FindClose(search);
    s.bytes = FileSize(saved);
    DeleteFileW(saved.c_str());
  }
  return s;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: animated_save_bench <folder>\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  if (!CountHeap()) std::fprintf(stderr, "the heap could not be counted\n");
  GifEncoder source;
  if (!source.Begin(kSide, kSide)) return 1;
  for (int f = 0; f < kFrames; ++f)
    if (!source.Add(Frame(f).data(), 80)) return 1;
  const std::vector<uint8_t> gif = source.Finish();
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

  // The first save pays for what Wine loads on first use. Both are printed; the first is
  // the one compared.
  const Save cold = SaveOnce(folder);
  const Save warm = SaveOnce(folder);
  const double bitmap = 4.0 * kSide * kSide;  // the composing DIB section, outside the C heap
  std::printf("zanvo ms=%.0f bytes=%zu peak=%.0f warm_ms=%.0f warm_peak=%.0f working_set=%.0f warm_working_set=%.0f\n",
              cold.ms, cold.bytes, cold.heap + bitmap, warm.ms, warm.heap + bitmap, cold.peak, warm.peak);
  UnloadWindow(kMainWindow, true);
  return cold.bytes && warm.bytes ? 0 : 1;
}
