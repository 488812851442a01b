// The network-picture window "载入网络图片": an address box and "加入".
#include "editor_windows.h"

namespace zanvo::editor {
namespace {

constexpr WindowSettings kWindow{.border = Border::Fixed,
                                 .controlBox = true,
                                 .minimiseBox = false,
                                 .maximiseBox = false,
                                 .position = Place::Centred,
                                 .movable = true,
                                 .escCloses = true,
                                 .showInTaskbar = true};
constexpr Defaults kNone{};

using K = Kind;

// clang-format off
constexpr UnitDef kUnits[] = {
    // unit, kind, name, parent, left, top, width, height, text, flags, settings, events
    {network::窗口, K::Window, "", "", 50, 50, 359, 141, "载入网络图片", kShown, kWindow},
    {network::标签1, K::Label, "标签1", "", 16, 8, 136, 24, "请键入网络图片的网址", kShown, kNone},
    {network::pic, K::EditBox, "pic", "", 16, 40, 320, 20, "", kShownTab, kNone},
    {network::按钮1, K::Button, "按钮1", "", 248, 72, 88, 24, "加入", kShownTab, kNone,
     {{EventId::Clicked, AddNetworkPicture}}},
};
// clang-format on
static_assert(RowsInOrder(kUnits));
static_assert(SettingsMatchKinds(kUnits));

static_assert(sizeof kUnits / sizeof kUnits[0] == network::kUnitCount, "one row per unit");

}  // namespace

const WindowDef kNetworkWindowDef{kNetworkWindow, kUnits, network::kUnitCount};

}  // namespace zanvo::editor
