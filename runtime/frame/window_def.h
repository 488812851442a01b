// Window definitions: the fixed tables from which the runtime creates windows.
// A definition reads like the table of the window it describes: one row per unit, the
// window itself first, then its controls and menu items in creation and stacking order.
#pragma once
#include <cstdint>

#include "property.h"

namespace zanvo {

enum class Kind {
  Window, MenuItem, Button, Label, EditBox, CheckBox, ComboBox, GroupBox, PictureBox,
  TransparentLabel, ColourPicker, Timer, StatusBar, ProgressBar, DropTarget, CommonDialog,
  Count
};

// Common events are negative; kind events are positive.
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

// The settings of every kind in one record; each kind reads its own fields.
struct Settings {
  // Window
  int border = 2;  // 0 none, 1 sizable, 2 fixed single, 3/4 tool windows, 5/6 with client edge
  bool controlBox = true;
  bool minimiseBox = true;
  bool maximiseBox = false;
  int position = 1;  // 0 as defined, 1 centred, 2 minimised, 3 maximised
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
  int inputMode = 0;  // 0 normal, 1 read-only, 2 password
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

struct UnitDef {
  Kind kind = Kind::Label;
  const char* name = "";    // the system's own name (`wb1`, `编辑框1`); empty for the window
  const char* parent = "";  // name of the containing group box; empty: the window
  int left = 0, top = 0, width = 0, height = 0;
  const char* text = "";    // caption or content
  unsigned flags = kVisible;
  Settings s{};
  Binding on[2]{};
};

struct WindowDef {
  int id = 0;
  const UnitDef* units = nullptr;  // units[0] is the window itself
  int count = 0;
};

}  // namespace zanvo
