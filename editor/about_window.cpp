// The about window "关于软件": the program's mark, name and version, and a contact
// section below the visible area that "联系我" folds out.
#include "about_pictures.h"
#include "zanvo_version.h"
#include "editor_windows.h"

namespace zanvo::editor {
namespace {

// Outer heights, caption and frame included. Collapsed, the window ends just above the
// contact pictures (top 192); expanded, it holds them and the labels under them (bottom 360).
constexpr int kCollapsedHeight = 215;
constexpr int kExpandedHeight = 392;

constexpr FontSpec kLinkFont{"", -12, FW_NORMAL, false, true};
constexpr FontSpec kNameFont{"SimHei", -24, FW_BOLD};

constexpr WindowSettings kWindow{.border = Border::Fixed,
                                 .controlBox = true,
                                 .minimiseBox = false,
                                 .maximiseBox = false,
                                 .position = Place::Centred,
                                 .movable = true,
                                 .escCloses = true,
                                 .showInTaskbar = true};
constexpr Defaults kPlain{};
constexpr LabelSettings kLink{.look = {.textColour = Colour{0xE03058}, .font = &kLinkFont}};
constexpr LabelSettings kMaker{.hAlign = HAlign::Centre, .wordWrap = true};
constexpr LabelSettings kName{.look = {.textColour = Colour{0x0080FF}, .font = &kNameFont}};

template <size_t N>
constexpr PictureBoxSettings Picture(const unsigned char (&bytes)[N], DisplayMode displayMode) {
  return {.edge = Edge::None, .displayMode = displayMode, .animate = true, .picture = bytes, .pictureSize = N};
}

using K = Kind;

// clang-format off
constexpr UnitDef kUnits[] = {
    // unit, kind, name, parent, left, top, width, height, text, flags, settings, events
    {about::窗口, K::Window, "", "", 50, 50, 361, kCollapsedHeight, "关于软件", kShown, kWindow},
    {about::标签6, K::Label, "标签6", "", 197, 336, 80, 24, "捐助 ￥2.00", kShown, kPlain},
    {about::图片框3, K::PictureBox, "图片框3", "", 195, 192, 140, 140, "", kShown, Picture(pictures::kDonate, DisplayMode::Stretched)},
    {about::标签5, K::Label, "标签5", "", 26, 336, 80, 24, "Zanvo工作室", kShown, kPlain},
    {about::图片框2, K::PictureBox, "图片框2", "", 24, 192, 140, 140, "", kShown, Picture(pictures::kContact, DisplayMode::Centred)},
    {about::标签4, K::Label, "标签4", "", 301, 152, 48, 24, "联系我", kShown, kLink, {{EventId::LeftButtonUp, ToggleContact}}},
    {about::标签3, K::Label, "标签3", "", 107, 132, 140, 72, "Zanvo工作室 出品\r\nCopyright (C) 2016 Zanvo", kShown, kMaker},
    {about::标签2, K::Label, "标签2", "", 131, 52, 162, 24, "版本：V" ZANVO_VERSION_TEXT " Build(160709)", kShown, kPlain},
    {about::标签1, K::Label, "标签1", "", 128, 24, 120, 24, "Zanvo", kShown, kName},
    {about::图片框1, K::PictureBox, "图片框1", "", 23, 16, 80, 80, "", kShown, Picture(pictures::kMark, DisplayMode::Centred)},
};
// clang-format on
static_assert(RowsInOrder(kUnits));
static_assert(SettingsMatchKinds(kUnits));

static_assert(sizeof kUnits / sizeof kUnits[0] == about::kUnitCount, "one row per unit");

}  // namespace

const WindowDef kAboutWindowDef{kAboutWindow, kUnits, about::kUnitCount};

// Modal; a window loads as defined, so every opening starts collapsed.
Reply ShowAbout(const Event&) {
  LoadWindow(kAboutWindow, nullptr, true);
  return Reply::None;
}

// The window keeps its top-left corner, so the contact section unfolds at the bottom.
Reply ToggleContact(const Event&) {
  bool collapsed = ReadInt(kAboutWindow, about::窗口, Prop::Height) == kCollapsedHeight;
  WriteProperty(kAboutWindow, about::窗口, Prop::Height, collapsed ? kExpandedHeight : kCollapsedHeight);
  WriteProperty(kAboutWindow, about::标签4, Prop::Caption, Text(collapsed ? "收起" : "联系我"));
  return Reply::None;
}

}  // namespace zanvo::editor
