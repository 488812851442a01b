// The editor's windows and the names of their units, as the handlers use them.
#pragma once
#include "window.h"

namespace zanvo::editor {

enum WindowId { kMainWindow = 1, kNetworkWindow = 2, kAboutWindow = 3 };

// Units of the main window, in definition order (the window itself is 0).
// clang-format off
enum MainUnit : int {
  主窗口 = 0,
  选择框13, 选择框12, 选择框11, 标签12, 分组框6, 编辑框3, 标签9, 选择框8, 颜色选择器3, 标签10,
  选择框9, 组合框4, 标签11, 选择框10, 分组框5, 编辑框2, 标签6, 选择框5, 颜色选择器2, 标签7,
  选择框6, 组合框3, 标签8, 选择框7, 编辑框1, 标签5, 选择框4, 颜色选择器1, 标签4, 选择框3,
  组合框2, 标签3, 选择框2, 分组框4, wb3, wb2, wb1, 拖放对象1, 按钮3, 按钮2,
  透明标签1, 选择框1, banquan, 标签2, 分组框3, 按钮1, y, x, 标签1, 分组框2,
  组合框1, 分组框1, 通用对话框1, 通用对话框2, 状态条1, 时钟1, 图片框1,
  // Menu items.
  菜单文件, 菜单加入图片, 菜单本地图片, 菜单网络图片, 菜单预设表情, 菜单Gif制作, 菜单关闭, 菜单分隔线,
  菜单退出程序, 菜单帮助, 菜单检查更新, 菜单意见反馈, 菜单关于,
  kMainUnitCount
};
// clang-format on

// Units of the network-picture window "载入网络图片"; their own namespace, because the
// main window has a `标签1` and a `按钮1` too.
namespace network {
enum Unit : int { 窗口 = 0, 标签1, pic, 按钮1, kUnitCount };
}

extern const WindowDef kMainWindowDef;

// Every window of the editor, as the program registers them.
extern const WindowDef* const kEditorWindows[];
extern const int kEditorWindowCount;
extern const WindowDef kNetworkWindowDef;

// The path last confirmed in the open dialog, as a byte block.
Bytes& ChosenPicturePath();

// Handlers bound by the main window's table.
Reply MainWindowCreated(const Event&);
Reply CloseCanvas(const Event&);
Reply ExitProgram(const Event&);

Reply ApplyCaption(const Event&);
Reply ApplySize(const Event&);
Reply ApplyColour(const Event&);
Reply ApplyShown(const Event&);
Reply ApplyBold(const Event&);
Reply ApplyItalic(const Event&);
Reply ApplyCentred(const Event&);

// Picture sources.
Reply LoadLocalPicture(const Event&);
Reply LoadNetworkPictureWindow(const Event&);
Reply DropPicture(const Event&);
Reply AddNetworkPicture(const Event&);
// A file given by name onto the canvas, as a drop or a pasted file list gives it.
void ShowLocalPicture(const Text& path);
// The clipboard's picture, or its first file, onto the canvas.
void PasteClipboardPicture();
// Keys outside the edit boxes: Ctrl+V pastes onto the canvas, Shift+F10 and the menu key
// open the canvas's menu.
Reply ShortcutKey(const Event&);

// Export.
// The number in a desktop file's name has at most five digits. The generator's raw
// numbers stop at 32 767, so the drawn numbers do too; the bound only keeps the name's form.
constexpr int kLargestNameNumber = 99999;
// "Zanvo", the number, the stamp and the extension on the desktop, never replacing a file:
// a name taken (two saves in the same second) draws another number. False when nothing
// was written.
bool SaveOnDesktop(Text number, const Text& stamp, const char* extension, const Bytes& content);
Reply SaveCanvas(const Event&);
Reply CopyCanvas(const Event&);
Reply SaveCanvasAs(const Event&);
// Every frame of the canvas's animation with the captions over it, as a GIF on the desktop.
Reply SaveAnimation(const Event&);
void SaveAnimationAs(const Text& path);
bool CanvasPlaysAnimation();
// The context menu of the canvas and the captions, from the mouse and the keyboard.
Reply ShowCanvasMenu(const Event&);
void ShowCanvasMenuFromKeys();

// Menus and companion launches.
Reply OpenPresets(const Event&);
Reply StartUpdater(const Event&);
Reply SendFeedback(const Event&);
Reply MakeGif(const Event&);
Reply ShowAbout(const Event&);

Reply ApplyDisplayMode(const Event&);
Reply NoteFraming(const Event&);
Reply FrameFromKeys(const Event&);
Reply ApplyCanvasSize(const Event&);
Reply RefreshSignature(const Event&);

// Undo and redo of what the canvas shows. A handler that changed it records the canvas once
// it is done; changes with the same nonzero `burst` soon after one another are one step (a
// caption's typing). A loaded picture is recorded with the picture itself.
void StartCanvasHistory();
void RecordCanvas(int burst = 0);
void RecordCanvasPicture();
bool CanUndoCanvas();
bool CanRedoCanvas();
void UndoCanvas();
void RedoCanvas();
// While a caption is dragged nothing is recorded (the clock ticks in the move loop): the
// drag is one step, from where it was pressed to where it was let go.
void HoldCanvasRecords(bool hold);
Reply NoteCaptionDrag(const Event&);
Reply RecordCaptionPlace(const Event&);

// The about window "关于软件", its units in definition order, and the "联系我" handler.
namespace about {
enum Unit : int { 窗口 = 0, 标签6, 图片框3, 标签5, 图片框2, 标签4, 标签3, 标签2, 标签1, 图片框1, kUnitCount };
}
extern const WindowDef kAboutWindowDef;
Reply ToggleContact(const Event&);

}  // namespace zanvo::editor
