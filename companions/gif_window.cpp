// The window "Gif制作(测试版)": every unit with its place and settings.
#include "gif_maker.h"

namespace zanvo::gif {
namespace {

// Settings of the window row alone: a fixed border with a minimise box but no maximise box,
// centred on opening, closed by Esc.
constexpr WindowSettings kWindow{.border = Border::Fixed,
                                 .controlBox = true,
                                 .minimiseBox = true,
                                 .maximiseBox = false,
                                 .position = Place::Centred,
                                 .escCloses = true,
                                 .showInTaskbar = true};
// Empty settings, shared by every row whose kind takes nothing beyond its defaults: the plain
// labels, the buttons, the drop target and the status bar.
constexpr Defaults kNone{};
// Both check boxes, 无限循环 and 抖动, start ticked.
constexpr CheckBoxSettings kOn{.checked = true};
// The six frame thumbnails sit 88 pixels apart (76 wide plus a 12-pixel gap): lefts 16, 104, …,
// 456, so the last ends at 532, inside the 566-wide window. They show still pictures, while
// kPlayer differs only in playing its picture.
constexpr PictureBoxSettings kThumb{.edge = Edge::Sunken, .displayMode = DisplayMode::Centred, .animate = false};
constexpr PictureBoxSettings kPlayer{.edge = Edge::Sunken, .displayMode = DisplayMode::Centred, .animate = true};
// For the frame-number labels, each 76 wide and aligned under its thumbnail.
constexpr LabelSettings kCentred{.hAlign = HAlign::Centre};
// For the hint label, whose long text must wrap inside its 344×48 box.
constexpr LabelSettings kWrap{.wordWrap = true};
// The delay box starts at "0.1", takes at most six characters, and ApplyDelay runs on every change
// to its content.
constexpr EditBoxSettings kDelayBox{.edge = Edge::Sunken, .hAlign = HAlign::Centre, .maxLength = 6};
// The filter is pairs of description and patterns joined by '|', with patterns split by ';'. The
// adjacent literals join into one string, so the second pair is all files. Several files can be
// picked at once.
constexpr CommonDialogSettings kAddDialog{
    .title = "加入图片",
    .filter =
        "图片文件 (bmp, jpg, png, gif, ico, cur, pcx)|*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.png;*.gif;*.ico;*.cur;*.pcx"
        "|所有文件|*.*",
    .fileMustExist = true,
    .folderMustExist = true,
    .keepCurrentFolder = true,
    .multiSelect = true};
// Counts 0 to 100 and starts empty.
constexpr ProgressBarSettings kProgress{.edge = Edge::ThinSunken, .minimum = 0, .maximum = 100, .position = 0};

// Each helper pairs one event with a handler. Pressed binds the left button going down, so a
// thumbnail is selected on the press, not on the release.
constexpr Binding Clicked(Handler h) { return {EventId::Clicked, h}; }
constexpr Binding Pressed(Handler h) { return {EventId::LeftButtonDown, h}; }

using K = Kind;

// clang-format off
constexpr UnitDef kUnits[] = {
    // unit, kind, name, parent, left, top, width, height, text, flags, settings, events
    {窗口, K::Window, "", "", 50, 50, 566, 420, "Gif制作(测试版)", kShown, kWindow,
     {{EventId::Created, GifWindowCreated}, {EventId::CanBeClosed, GifWindowCanClose}}},
    {标签帧列表, K::Label, "标签帧列表", "", 16, 8, 200, 20, "帧列表（单击选择一帧）", kShown, kNone},
    {帧图1, K::PictureBox, "帧图1", "", 16, 32, 76, 76, "", kShown, kThumb, {Pressed(SelectShownFrame)}},
    {帧图2, K::PictureBox, "帧图2", "", 104, 32, 76, 76, "", kShown, kThumb, {Pressed(SelectShownFrame)}},
    {帧图3, K::PictureBox, "帧图3", "", 192, 32, 76, 76, "", kShown, kThumb, {Pressed(SelectShownFrame)}},
    {帧图4, K::PictureBox, "帧图4", "", 280, 32, 76, 76, "", kShown, kThumb, {Pressed(SelectShownFrame)}},
    {帧图5, K::PictureBox, "帧图5", "", 368, 32, 76, 76, "", kShown, kThumb, {Pressed(SelectShownFrame)}},
    {帧图6, K::PictureBox, "帧图6", "", 456, 32, 76, 76, "", kShown, kThumb, {Pressed(SelectShownFrame)}},
    {帧号1, K::Label, "帧号1", "", 16, 110, 76, 18, "", kShown, kCentred},
    {帧号2, K::Label, "帧号2", "", 104, 110, 76, 18, "", kShown, kCentred},
    {帧号3, K::Label, "帧号3", "", 192, 110, 76, 18, "", kShown, kCentred},
    {帧号4, K::Label, "帧号4", "", 280, 110, 76, 18, "", kShown, kCentred},
    {帧号5, K::Label, "帧号5", "", 368, 110, 76, 18, "", kShown, kCentred},
    {帧号6, K::Label, "帧号6", "", 456, 110, 76, 18, "", kShown, kCentred},
    {按钮上一页, K::Button, "按钮上一页", "", 16, 134, 64, 24, "上一页", kShownTab, kNone, {Clicked(ShowPreviousPage)}},
    {按钮下一页, K::Button, "按钮下一页", "", 84, 134, 64, 24, "下一页", kShownTab, kNone, {Clicked(ShowNextPage)}},
    {标签选中, K::Label, "标签选中", "", 160, 136, 200, 20, "共0帧", kShown, kNone},
    {按钮加入图片, K::Button, "按钮加入图片", "", 16, 168, 80, 26, "加入图片", kShownTab, kNone, {Clicked(AddPictureFiles)}},
    {按钮加入剪贴板, K::Button, "按钮加入剪贴板", "", 100, 168, 104, 26, "加入剪贴板图片", kShownTab, kNone,
     {Clicked(AddClipboardPicture)}},
    {按钮上移, K::Button, "按钮上移", "", 208, 168, 48, 26, "上移", kShownTab, kNone, {Clicked(MoveFrameUp)}},
    {按钮下移, K::Button, "按钮下移", "", 260, 168, 48, 26, "下移", kShownTab, kNone, {Clicked(MoveFrameDown)}},
    {按钮删除, K::Button, "按钮删除", "", 312, 168, 48, 26, "删除", kShownTab, kNone, {Clicked(RemoveFrame)}},
    {标签延时, K::Label, "标签延时", "", 16, 208, 104, 20, "本帧延时（秒）", kShown, kNone},
    {延时框, K::EditBox, "延时框", "", 120, 208, 48, 20, "0.1", kShownTab, kDelayBox,
     {{EventId::ContentChanged, ApplyDelay}}},
    {选择框循环, K::CheckBox, "选择框循环", "", 184, 208, 80, 20, "无限循环", kShownTab, kOn},
    {选择框抖动, K::CheckBox, "选择框抖动", "", 272, 208, 88, 20, "抖动（照片）", kShownTab, kOn},
    {标签提示, K::Label, "标签提示", "", 16, 240, 344, 48,
     "可将图片文件拖动至本窗口；也可在主窗口截图后点“加入剪贴板图片”。动画以第一帧的大小为准。", kShown, kWrap},
    {进度条, K::ProgressBar, "进度条", "", 16, 300, 344, 16, "", kShown, kProgress},
    {标签预览, K::Label, "标签预览", "", 376, 134, 160, 20, "预览", kShown, kNone},
    {预览图, K::PictureBox, "预览图", "", 376, 156, 160, 160, "", kShown, kPlayer},
    {按钮预览, K::Button, "按钮预览", "", 376, 324, 76, 26, "预览", kShownTab, kNone, {Clicked(PreviewAnimation)}},
    {按钮保存, K::Button, "按钮保存", "", 460, 324, 76, 26, "保存", kShownTab, kNone, {Clicked(SaveAnimation)}},
    {拖放对象1, K::DropTarget, "拖放对象1", "", 0, 0, 0, 0, "", 0, kNone, {{EventId::FilesDropped, AddDroppedFiles}}},
    {状态条1, K::StatusBar, "状态条1", "", 0, 0, 0, 0, "", kShown, kNone},
    {通用对话框1, K::CommonDialog, "通用对话框1", "", 0, 0, 0, 0, "", 0, kAddDialog},
};
// clang-format on
static_assert(RowsInOrder(kUnits));
// Each table check runs at compile time, so a table that fails one stops the build.
static_assert(SettingsMatchKinds(kUnits));
// Adding or removing a unit needs both a row here and a change to kGifUnitCount, or the build
// fails.
static_assert(sizeof kUnits / sizeof kUnits[0] == kGifUnitCount, "one row per unit");

}  // namespace

// The only name this file exports: the window's id paired with its row table and row count.
const WindowDef kGifWindowDef{kGifWindow, kUnits, kGifUnitCount};

}  // namespace zanvo::gif
