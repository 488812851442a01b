// Window definitions: the fixed tables from which the runtime creates windows.
// A definition reads like the table of the window it describes: one row per unit, the
// window itself first, then its controls and menu items in creation and stacking order.
#pragma once
#include <cstddef>
#include <cstdint>

#include "property.h"

namespace zanvo {

// clang-format off
enum class Kind {
  Window, MenuItem, Button, Label, EditBox, CheckBox, ComboBox, GroupBox, PictureBox,
  TransparentLabel, ColourPicker, Timer, StatusBar, ProgressBar, DropTarget, CommonDialog,
  Count
};
// clang-format on

// Common events are negative; kind events are positive.
// clang-format off
enum class EventId {
  Wheel = -12, Char, KeyUp, KeyDown, LostFocus, GotFocus, MouseMove, RightButtonUp,
  RightButtonDown, DoubleClick, LeftButtonUp, LeftButtonDown,
  None = 0,
  Created, CanBeClosed, AboutToBeDestroyed,  // Window
  Selected,                                  // MenuItem
  Clicked,                                   // Button, CheckBox
  ContentChanged,                            // EditBox
  ListItemSelected,                          // ComboBox
  Periodic,                                  // Timer
  ColourChosen,                              // ColourPicker
  TextDropped, HtmlDropped, UrlDropped, FilesDropped,  // DropTarget
};
// clang-format on

// What a handler gets: typed arguments, never raw message parameters.
struct Event {
  int window = 0;
  int unit = 0;
  EventId id = EventId::None;
  int x = 0, y = 0, keys = 0;  // mouse events: client coordinates; 1 Ctrl, 2 Shift, 4 Alt
  Text text;                   // drop events
};

// A handler may return a value or nothing; nothing is not the same as false.
enum class Reply { None, True, False };
using Handler = Reply (*)(const Event&);

struct Binding {
  EventId id = EventId::None;
  Handler handler = nullptr;
};

enum UnitFlags : unsigned {
  kVisible = 1,
  kDisabled = 2,
  kTab = 4,
  kHidden = 8,    // menu items
  kChecked = 16,  // menu items
};
constexpr unsigned kShown = kVisible;
constexpr unsigned kShownTab = kVisible | kTab;

// Font of a definition: height in pixels (negative: character height) as the platform's
// logical font takes it, so that tables can state "12 pixels" as they are specified.
struct FontSpec {
  const char* face = "";  // empty: the system's default face
  int height = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
};

// A window's frame.
enum class Border { None, Sizable, Fixed, ToolSizable, ToolFixed, SizableEdged, FixedEdged };
// Where a window first shows.
enum class Place { AsDefined, Centred, Minimised, Maximised };
enum class InputMode { Normal, ReadOnly, Password };

// The settings of every kind in one record; each kind reads its own fields.
struct Settings {
  // Window
  Border border = Border::Fixed;
  bool controlBox = true;
  bool minimiseBox = true;
  bool maximiseBox = false;
  Place position = Place::Centred;
  bool movable = true;
  bool enterMovesFocus = false;
  bool escCloses = true;
  bool showInTaskbar = true;
  // Most kinds
  Colour textColour = kBlack;
  Colour background = kDefaultColour;
  const FontSpec* font = nullptr;  // none: the default GUI font
  // Button
  bool defaultButton = false;
  // Label, TransparentLabel
  int hAlign = 0;
  int vAlign = 1;
  bool wordWrap = false;
  int effect = 0;
  // EditBox (and PictureBox border)
  int editBorder = 1;
  int maxLength = 0;
  bool multiLine = false;
  InputMode inputMode = InputMode::Normal;
  bool vScroll = false;
  // CheckBox
  bool checked = false;
  // ComboBox: items separated by '\n'
  int comboStyle = 1;  // 0 simple, 1 drop-down, 2 drop-down list
  const char* items = "";
  int selection = -1;
  int itemHeightAdd = 0;
  // PictureBox
  int pictureBorder = 0;
  int displayMode = 0;
  bool animate = true;
  const unsigned char* picture = nullptr;
  unsigned pictureSize = 0;
  // Timer
  int period = 0;
  // ProgressBar
  int minimum = 0;
  int maximum = 100;
  int progress = 0;
  int progressBorder = 0;
  // MenuItem
  int level = 0;
  // CommonDialog (open-file dialog)
  const char* dialogTitle = "";
  const char* filter = "";
  int filterIndex = 0;
  bool fileMustExist = false;
  bool folderMustExist = false;
  bool askOverwrite = false;
  bool offerCreate = false;
  bool keepCurrentFolder = false;
  const char* initialFolder = "";
  const char* defaultExtension = "";
  // DropTarget
  bool acceptText = false;
  bool acceptHtml = false;
  bool acceptUrl = false;
  bool acceptFiles = false;
};

// Enough for every event a unit can fire, each bound once.
constexpr int kMaxBindings = 16;

struct UnitDef {
  int id = 0;  // the unit's identity, which handlers name it by; row N is unit N
  Kind kind = Kind::Label;
  const char* name = "";    // the system's own name (`wb1`, `编辑框1`); empty for the window
  const char* parent = "";  // name of the containing group box; empty: the window
  int left = 0, top = 0, width = 0, height = 0;
  const char* text = "";  // caption or content
  unsigned flags = kVisible;
  Settings s{};
  Binding on[kMaxBindings]{};
};

// For a table's static_assert: every row carries the identity of its place.
template <size_t N>
constexpr bool RowsInOrder(const UnitDef (&rows)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (rows[i].id != static_cast<int>(i)) return false;
  return true;
}

struct WindowDef {
  int id = 0;
  const UnitDef* units = nullptr;  // units[0] is the window itself
  int count = 0;
};

}  // namespace zanvo
