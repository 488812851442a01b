// update.exe: a hidden start window whose created event calls `更新` of update.dll.
#include <windows.h>

#include <cstdint>
#include <string>

#include "controls.h"
#include "external.h"
#include "window.h"

namespace zanvo::host {
namespace {

enum { kStartWindow = 1 };

ExternalEntry externals[] = {{"update.dll", "更新"}};

Reply CallUpdate(const Event&) {
  CallExternal(0);
  // The update window was closed without updating: nothing is left to show, so the
  // hidden start window goes too and the program ends.
  UnloadWindow(kStartWindow);
  return Reply::None;
}

constexpr WindowSettings kWindow{.border = Border::Fixed,
                                 .controlBox = true,
                                 .minimiseBox = true,
                                 .maximiseBox = false,
                                 .position = Place::Centred,
                                 .escCloses = true};
constexpr EditBoxSettings kNotes{.look = {.background = kWhite},
                                 .edge = Edge::SingleLine,
                                 .multiLine = true,
                                 .inputMode = InputMode::ReadOnly,
                                 .vScroll = true};
constexpr TimerSettings kTimer{.period = 0};

// Never shown: its visible flag is off. The controls mirror the update window's.
// clang-format off
constexpr UnitDef kUnits[] = {
    {0, Kind::Window, "", "", 50, 50, 286, 294, "在线更新", 0, kWindow, {{EventId::Created, CallUpdate}}},
    {1, Kind::Label, "标签2", "", 8, 8, 80, 24, "新版特性:", kShown},
    {2, Kind::EditBox, "编辑框1", "", 8, 40, 264, 88, "", kShown, kNotes},
    {3, Kind::Label, "标签3", "", 8, 136, 56, 24, "当前版本:", kShown},
    {4, Kind::Label, "标签5", "", 66, 136, 40, 24, "***", kShown},
    {5, Kind::Button, "按钮1", "", 184, 136, 88, 24, "更新", kShownTab},
    {6, Kind::Timer, "时钟1", "", 144, 144, 26, 26, "", 0, kTimer},
    {7, Kind::Label, "标签4", "", 8, 160, 56, 24, "最新版本:", kShown},
    {8, Kind::Label, "标签1", "", 66, 160, 70, 24, "***", kShown},
    {9, Kind::Label, "标签6", "", 8, 184, 128, 24, "文件大小:", kShown},
    {10, Kind::Label, "标签7", "", 66, 184, 94, 24, "***", kShown},
    {11, Kind::Label, "标签8", "", 8, 208, 80, 24, "下载进度:", kShown},
    {12, Kind::ProgressBar, "进度条1", "", 8, 240, 264, 16, "", kShown},
};
// clang-format on
static_assert(RowsInOrder(kUnits));
static_assert(SettingsMatchKinds(kUnits));

const WindowDef kStartDef{kStartWindow, kUnits, sizeof kUnits / sizeof kUnits[0]};

void Initialise() {
  UseControlKinds();
  SetExternalTable(externals);
}
void Cleanup() {}

std::wstring OwnPath() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// One updater at a time for a program folder: two would write one download and move each
// other's files. Held until the process ends. The name stands for the folder (upper case,
// hashed) since a name may not hold backslashes.
bool FirstUpdater(const std::wstring& path) {
  std::wstring upper = path;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  uint32_t hash = 2166136261u;
  for (wchar_t c : upper) hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
  wchar_t name[64];
  wsprintfW(name, L"Local\\Zanvo.update.%08x", hash);
  HANDLE lock = CreateMutexW(nullptr, FALSE, name);
  return lock && GetLastError() != ERROR_ALREADY_EXISTS;
}

struct Search {
  std::wstring path;
  HWND found = nullptr;
};

// The running updater's window: "在线更新", or a box it shows, of a process started from
// the same file.
BOOL CALLBACK FindUpdaterWindow(HWND window, LPARAM place) noexcept {
  auto* search = reinterpret_cast<Search*>(place);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return TRUE;
  wchar_t image[MAX_PATH * 4];
  DWORD size = MAX_PATH * 4;
  const bool same = QueryFullProcessImageNameW(process, 0, image, &size) && lstrcmpiW(image, search->path.c_str()) == 0;
  CloseHandle(process);
  if (!same) return TRUE;
  search->found = window;
  return FALSE;
}

void BringUpdaterForward(const std::wstring& path) {
  Search search{path};
  EnumWindows(FindUpdaterWindow, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return;
  if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
  SetForegroundWindow(search.found);
}

}  // namespace
}  // namespace zanvo::host

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace zanvo;
  const std::wstring path = host::OwnPath();
  if (!host::FirstUpdater(path)) {
    host::BringUpdaterForward(path);
    return 0;
  }
  static const WindowDef* const defs[] = {&host::kStartDef};
  return RunProgram(instance, defs, 1, host::kStartWindow, host::Initialise, host::Cleanup);
}
