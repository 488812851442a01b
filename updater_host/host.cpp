// update.exe: a hidden start window whose created event calls `更新` of update.dll.
#include <windows.h>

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

}  // namespace
}  // namespace zanvo::host

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace zanvo;
  static const WindowDef* const defs[] = {&host::kStartDef};
  return RunProgram(instance, defs, 1, host::kStartWindow, host::Initialise, host::Cleanup);
}
