// The main window "Zanvo": every unit with its place and settings, and the menu.
#include "editor_windows.h"

namespace zanvo::editor {
namespace {

// Faces by the names every Windows knows: an English one may not know 黑体 or 微软雅黑.
constexpr FontSpec kHeiTi{"SimHei", -12};
constexpr FontSpec kYaHei{"Microsoft YaHei", -12};

// The border is fixed and there is no maximise box, so only the code changes the window's size:
// 270 with no picture, 690 or 705 once one loads. Esc closes the window.
constexpr WindowSettings kWindow{.border = Border::Fixed,
                                 .controlBox = true,
                                 .minimiseBox = true,
                                 .maximiseBox = false,
                                 .position = Place::Centred,
                                 .escCloses = true,
                                 .showInTaskbar = true};
// The settings value for rows that set nothing beyond their kind's defaults.
constexpr Defaults kNone{};
// Only 选择框2, the 显示 box of caption 1, starts checked. Start-up hides wb2 and wb3, so only wb1
// shows at first.
constexpr CheckBoxSettings kOn{.checked = true};
// Multi-line, so Enter starts a new line in a caption, as 标签12 tells the user.
constexpr EditBoxSettings kContentBox{.edge = Edge::Sunken, .multiLine = true};
// Font sizes 8 to 16, nine items. Start-up writes the same selection 1 again to all three size
// boxes.
constexpr ComboBoxSettings kSizeBox{
    .style = ComboStyle::DropDown, .items = "8\n9\n10\n11\n12\n13\n14\n15\n16", .selection = 1, .itemHeightAdd = 1};
// The captions wb1 … wb3 are dragged over the canvas with the mouse.
constexpr LabelSettings kCaption{.hAlign = HAlign::Left, .wordWrap = true, .dragMoves = true};
// wb3 draws in SimHei, wb2 in Microsoft YaHei, and wb1 in the default font. All three wrap and can
// be dragged.
constexpr LabelSettings kCaptionHei{
    .look = {.font = &kHeiTi}, .hAlign = HAlign::Left, .wordWrap = true, .dragMoves = true};
constexpr LabelSettings kCaptionYaHei{
    .look = {.font = &kYaHei}, .hAlign = HAlign::Left, .wordWrap = true, .dragMoves = true};
// Used by 透明标签1, which takes YaHei text but, unlike the captions, cannot be dragged.
constexpr LabelSettings kOverlayYaHei{.look = {.font = &kYaHei}, .hAlign = HAlign::Left, .wordWrap = true};
// 标签2 is 96 wide, so its hint wraps onto a second line.
constexpr LabelSettings kWrap{.wordWrap = true};
// Marks 按钮2 (截图, CopyCanvas) as the window's default button.
constexpr ButtonSettings kDefault{.defaultButton = true};
// The y box takes any length, while x, with kCentredLine3, stops at three characters.
constexpr EditBoxSettings kCentredLine{.edge = Edge::Sunken, .hAlign = HAlign::Centre};
constexpr EditBoxSettings kCentredLine3{.edge = Edge::Sunken, .hAlign = HAlign::Centre, .maxLength = 3};
// Sixteen characters, the limit 标签2 names. It is multi-line within a box 31 high.
constexpr EditBoxSettings kSignatureBox{.edge = Edge::Sunken, .maxLength = 16, .multiLine = true};
// A drop-down list accepts only these four modes. Selection 0, 图片居左上, matches the canvas's own
// TopLeft display mode.
constexpr ComboBoxSettings kModeBox{.style = ComboStyle::DropDownList,
                                    .items = "图片居左上\n缩放图片\n图片居中\n自由调整",
                                    .selection = 0,
                                    .itemHeightAdd = 1};
// With fileMustExist and folderMustExist, LoadLocalPicture only gets a name the dialog has
// checked.
constexpr CommonDialogSettings kOpenDialog{
    .title = "打开-选择一个图片", .fileMustExist = true, .folderMustExist = true, .askOverwrite = true};
// 另存为: the types in the order of SaveType (editor/export.cpp). With a default
// extension the dialog adds the chosen type's extension to a bare name before it asks
// about replacing, so the file it asks about is the file written.
constexpr CommonDialogSettings kSaveDialog{
    .title = "另存为",
    .filter = "PNG 图片 (*.png)|*.png|JPEG 图片 (*.jpg)|*.jpg;*.jpeg|BMP 图片 (*.bmp)|*.bmp|GIF 图片 (*.gif)|*.gif",
    .filterIndex = 0,
    .folderMustExist = true,
    .askOverwrite = true,
    .keepCurrentFolder = true,
    .defaultExtension = "png"};
// Every 2000 ms this fires Periodic, which runs RefreshSignature.
constexpr TimerSettings kClock{.period = 2000};
// The user drags and zooms the picture on the canvas.
constexpr PictureBoxSettings kCanvas{
    .edge = Edge::None, .displayMode = DisplayMode::TopLeft, .animate = true, .framing = true};
// A level-0 item is a menu bar title, a level-1 item sits under the bar item before it, and a
// level-2 item opens under the level-1 item before it.
constexpr MenuItemSettings kBar{.level = 0};
constexpr MenuItemSettings kItem{.level = 1};
constexpr MenuItemSettings kSubItem{.level = 2};

// Binds a handler to a click, for buttons and check boxes.
constexpr Binding Clicked(Handler h) { return {EventId::Clicked, h}; }
// Binds a handler to a list choice, for the combo boxes.
constexpr Binding Picked(Handler h) { return {EventId::ListItemSelected, h}; }
// Binds a handler to a menu item's selection.
constexpr Binding Selected(Handler h) { return {EventId::Selected, h}; }

using K = Kind;

// clang-format off
constexpr UnitDef kUnits[] = {
    // unit, kind, name, parent, left, top, width, height, text, flags, settings, events
    {主窗口, K::Window, "", "", 0, 0, 705, 337, "Zanvo", kShown, kWindow, {{EventId::Created, MainWindowCreated}, {EventId::KeyPressed, ShortcutKey}}},
    {选择框13, K::CheckBox, "选择框13", 分组框6, 239, 16, 45, 16, "斜体", kShownTab, kNone, {Clicked(ApplyItalic)}},
    {选择框12, K::CheckBox, "选择框12", 分组框5, 239, 16, 45, 16, "斜体", kShownTab, kNone, {Clicked(ApplyItalic)}},
    {选择框11, K::CheckBox, "选择框11", 分组框4, 239, 16, 45, 16, "斜体", kShownTab, kNone, {Clicked(ApplyItalic)}},
    {标签12, K::Label, "标签12", "", 400, 242, 224, 16, "将编辑好的内容拖到图片上(回车可转行)", kShown, kNone},
    {分组框6, K::GroupBox, "分组框6", "", 400, 176, 288, 64, "编辑文本3", kShown, kNone},
    {编辑框3, K::EditBox, "编辑框3", 分组框6, 34, 37, 246, 20, "", kShownTab, kContentBox,
     {{EventId::ContentChanged, ApplyCaption}}},
    {标签9, K::Label, "标签9", 分组框6, 9, 36, 24, 16, "内容", kShown, kNone},
    {选择框8, K::CheckBox, "选择框8", 分组框6, 195, 16, 45, 16, "加粗", kShownTab, kNone, {Clicked(ApplyBold)}},
    {颜色选择器3, K::ColourPicker, "颜色选择器3", 分组框6, 114, 15, 38, 20, "", kShownTab, kNone,
     {{EventId::ColourChosen, ApplyColour}}},
    {标签10, K::Label, "标签10", 分组框6, 88, 17, 24, 16, "颜色", kShown, kNone},
    {选择框9, K::CheckBox, "选择框9", 分组框6, 153, 16, 48, 16, "居中", kShownTab, kNone, {Clicked(ApplyCentred)}},
    {组合框4, K::ComboBox, "组合框4", 分组框6, 34, 15, 48, 20, "", kShownTab, kSizeBox, {Picked(ApplySize)}},
    {标签11, K::Label, "标签11", 分组框6, 9, 17, 24, 16, "字号", kShown, kNone},
    {选择框10, K::CheckBox, "选择框10", 分组框6, 65, 0, 48, 16, "显示", kShownTab, kNone, {Clicked(ApplyShown)}},
    {分组框5, K::GroupBox, "分组框5", "", 400, 112, 288, 64, "编辑文本2", kShown, kNone},
    {编辑框2, K::EditBox, "编辑框2", 分组框5, 34, 37, 246, 20, "", kShownTab, kContentBox,
     {{EventId::ContentChanged, ApplyCaption}}},
    {标签6, K::Label, "标签6", 分组框5, 9, 36, 24, 16, "内容", kShown, kNone},
    {选择框5, K::CheckBox, "选择框5", 分组框5, 195, 16, 45, 16, "加粗", kShownTab, kNone, {Clicked(ApplyBold)}},
    {颜色选择器2, K::ColourPicker, "颜色选择器2", 分组框5, 114, 15, 38, 20, "", kShownTab, kNone,
     {{EventId::ColourChosen, ApplyColour}}},
    {标签7, K::Label, "标签7", 分组框5, 88, 17, 24, 16, "颜色", kShown, kNone},
    {选择框6, K::CheckBox, "选择框6", 分组框5, 153, 16, 48, 16, "居中", kShownTab, kNone, {Clicked(ApplyCentred)}},
    {组合框3, K::ComboBox, "组合框3", 分组框5, 34, 15, 48, 20, "", kShownTab, kSizeBox, {Picked(ApplySize)}},
    {标签8, K::Label, "标签8", 分组框5, 9, 17, 24, 16, "字号", kShown, kNone},
    {选择框7, K::CheckBox, "选择框7", 分组框5, 65, 0, 48, 16, "显示", kShownTab, kNone, {Clicked(ApplyShown)}},
    {编辑框1, K::EditBox, "编辑框1", 分组框4, 34, 37, 246, 20, "", kShownTab, kContentBox,
     {{EventId::ContentChanged, ApplyCaption}}},
    {标签5, K::Label, "标签5", 分组框4, 9, 36, 24, 16, "内容", kShown, kNone},
    {选择框4, K::CheckBox, "选择框4", 分组框4, 195, 16, 45, 16, "加粗", kShownTab, kNone, {Clicked(ApplyBold)}},
    {颜色选择器1, K::ColourPicker, "颜色选择器1", 分组框4, 114, 15, 38, 20, "", kShownTab, kNone,
     {{EventId::ColourChosen, ApplyColour}}},
    {标签4, K::Label, "标签4", 分组框4, 88, 17, 24, 16, "颜色", kShown, kNone},
    {选择框3, K::CheckBox, "选择框3", 分组框4, 153, 16, 46, 16, "居中", kShownTab, kNone, {Clicked(ApplyCentred)}},
    {组合框2, K::ComboBox, "组合框2", 分组框4, 34, 15, 48, 20, "", kShownTab, kSizeBox, {Picked(ApplySize)}},
    {标签3, K::Label, "标签3", 分组框4, 9, 17, 24, 16, "字号", kShown, kNone},
    {选择框2, K::CheckBox, "选择框2", 分组框4, 65, 0, 48, 16, "显示", kShownTab, kOn, {Clicked(ApplyShown)}},
    {分组框4, K::GroupBox, "分组框4", "", 400, 48, 288, 64, "编辑文本1", kShown, kNone},
    {wb3, K::TransparentLabel, "wb3", "", 395, 29, 224, 48, "文本3", kShown, kCaptionHei,
     {{EventId::RightButtonUp, ShowCanvasMenu}, {EventId::LeftButtonDown, NoteCaptionDrag}, {EventId::LeftButtonUp, RecordCaptionPlace}}},
    {wb2, K::TransparentLabel, "wb2", "", 395, 16, 224, 48, "文本2", kShown, kCaptionYaHei,
     {{EventId::RightButtonUp, ShowCanvasMenu}, {EventId::LeftButtonDown, NoteCaptionDrag}, {EventId::LeftButtonUp, RecordCaptionPlace}}},
    {wb1, K::TransparentLabel, "wb1", "", 395, 2, 224, 48, "文本1", kShown, kCaption,
     {{EventId::RightButtonUp, ShowCanvasMenu}, {EventId::LeftButtonDown, NoteCaptionDrag}, {EventId::LeftButtonUp, RecordCaptionPlace}}},
    {拖放对象1, K::DropTarget, "拖放对象1", "", 0, 0, 0, 0, "", 0, kNone, {{EventId::FilesDropped, DropPicture}}},
    {按钮3, K::Button, "按钮3", "", 360, 224, 32, 32, "保存", kShownTab, kNone, {Clicked(SaveCanvas)}},
    {按钮2, K::Button, "按钮2", "", 272, 224, 72, 32, "截图", kShownTab, kDefault, {Clicked(CopyCanvas)}},
    {透明标签1, K::TransparentLabel, "透明标签1", "", 12, 241, 152, 16, "", kShown, kOverlayYaHei},
    {选择框1, K::CheckBox, "选择框1", 分组框3, 7, -5, 14, 24, "", kShownTab, kNone},
    {banquan, K::EditBox, "banquan", 分组框3, 7, 46, 104, 31, "ZanvoV1.3出品", kShownTab, kSignatureBox},
    {标签2, K::Label, "标签2", "", 281, 136, 96, 24, "为你的表情加入版权（16字）", kShown, kWrap},
    {分组框3, K::GroupBox, "分组框3", "", 272, 119, 120, 93, "  版权声明", kShown, kNone},
    {按钮1, K::Button, "按钮1", "", 367, 79, 20, 20, "Ok", kShownTab, kNone, {Clicked(ApplyCanvasSize)}},
    {y, K::EditBox, "y", "", 332, 79, 32, 20, "250", kShownTab, kCentredLine},
    {x, K::EditBox, "x", "", 288, 79, 32, 20, "250", kShownTab, kCentredLine3},
    {标签1, K::Label, "标签1", "", 280, 76, 80, 24, "x      y", kShown, kNone},
    {分组框2, K::GroupBox, "分组框2", "", 272, 60, 120, 47, "图片尺寸", kShown, kNone},
    {组合框1, K::ComboBox, "组合框1", "", 281, 19, 103, 20, "", kShownTab, kModeBox, {Picked(ApplyDisplayMode)}},
    {分组框1, K::GroupBox, "分组框1", "", 272, 1, 120, 47, "图片显示方式", kShown, kNone},
    {通用对话框1, K::CommonDialog, "通用对话框1", "", 0, 0, 0, 0, "", 0, kOpenDialog},
    {通用对话框2, K::CommonDialog, "通用对话框2", "", 0, 0, 0, 0, "", 0, kSaveDialog},
    {状态条1, K::StatusBar, "状态条1", "", 0, 0, 0, 0, "", kShown, kNone},
    {时钟1, K::Timer, "时钟1", "", 0, 0, 0, 0, "", 0, kClock, {{EventId::Periodic, RefreshSignature}}},
    {图片框1, K::PictureBox, "图片框1", "", 8, 8, 250, 250, "", kShown, kCanvas,
     {{EventId::RightButtonUp, ShowCanvasMenu}, {EventId::Framed, NoteFraming}}},
    // The menu: level 0 is the menu bar, deeper levels open below the item before them.
    {菜单文件, K::MenuItem, "", "", 0, 0, 0, 0, "文件", kShown, kBar},
    {菜单加入图片, K::MenuItem, "", "", 0, 0, 0, 0, "加入图片", kShown, kItem},
    {菜单本地图片, K::MenuItem, "", "", 0, 0, 0, 0, "本地图片", kShown, kSubItem, {Selected(LoadLocalPicture)}},
    {菜单网络图片, K::MenuItem, "", "", 0, 0, 0, 0, "网络图片", kShown, kSubItem, {Selected(LoadNetworkPictureWindow)}},
    {菜单预设表情, K::MenuItem, "", "", 0, 0, 0, 0, "预设表情", kShown, kItem, {Selected(OpenPresets)}},
    {菜单Gif制作, K::MenuItem, "", "", 0, 0, 0, 0, "Gif制作(测试版)", kShown, kItem, {Selected(MakeGif)}},
    {菜单关闭, K::MenuItem, "", "", 0, 0, 0, 0, "关闭", kShown, kItem, {Selected(CloseCanvas)}},
    {菜单分隔线, K::MenuItem, "", "", 0, 0, 0, 0, "-", kShown, kItem},
    {菜单退出程序, K::MenuItem, "", "", 0, 0, 0, 0, "退出程序", kShown, kItem, {Selected(ExitProgram)}},
    {菜单帮助, K::MenuItem, "", "", 0, 0, 0, 0, "帮助", kShown, kBar},
    {菜单检查更新, K::MenuItem, "", "", 0, 0, 0, 0, "检查更新", kShown, kItem, {Selected(StartUpdater)}},
    {菜单意见反馈, K::MenuItem, "", "", 0, 0, 0, 0, "意见反馈", kShown, kItem, {Selected(SendFeedback)}},
    {菜单关于, K::MenuItem, "", "", 0, 0, 0, 0, "关于", kShown, kItem, {Selected(ShowAbout)}},
};
// clang-format on
static_assert(RowsInOrder(kUnits));
// Each row's settings must suit its kind, checked at compile time, so a wrong settings constant
// fails the build, not the run.
static_assert(SettingsMatchKinds(kUnits));

// The table must have exactly kMainUnitCount rows, so adding or removing a unit means changing
// that count too.
static_assert(sizeof kUnits / sizeof kUnits[0] == kMainUnitCount, "one row per unit");

}  // namespace

// Ties the main window's id to its unit table and row count.
const WindowDef kMainWindowDef{kMainWindow, kUnits, kMainUnitCount};

// The three editor windows: main, network picture and about.
const WindowDef* const kEditorWindows[] = {&kMainWindowDef, &kNetworkWindowDef, &kAboutWindowDef};
// Counted from the array, so adding a window here changes the count with it.
const int kEditorWindowCount = sizeof kEditorWindows / sizeof kEditorWindows[0];

}  // namespace zanvo::editor
