// Window definitions: the fixed tables from which the runtime creates windows.
// A definition reads like the table of the window it describes: one row per unit, the
// window itself first, then its controls and menu items in creation and stacking order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "property.h"
#include "settings.h"

namespace zanvo {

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
  // PictureBox: the user moved or zoomed the picture; x is 0 for a turn of the wheel, 2
  // when a drag began to move the picture and 1 when it ended.
  Framed,
  // Window: a key pressed anywhere in the window while the focus is in no field that
  // types text; false from the handler keeps the key from the unit with the focus.
  KeyPressed,
};
// clang-format on

// Keys held during a mouse event, or-ed.
enum Keys : int { kNoKeys = 0, kCtrlKey = 1, kShiftKey = 2, kAltKey = 4 };

// What a handler gets: typed arguments, never raw message parameters.
struct Event {
  int window = 0;
  int unit = 0;
  EventId id = EventId::None;
  int x = 0, y = 0;  // mouse events: client coordinates
  Keys keys = kNoKeys;
  int key = 0;                      // key events: the virtual key; Char: the character
  Text text;                        // drop events
  std::vector<std::wstring> paths;  // files dropped: each whole, in the drop's order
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

// Enough for every event a unit can fire, each bound once.
constexpr int kMaxBindings = 16;

// The group box a control lies in, named by its unit's enumerator, so that a misspelt
// parent does not compile; "" (only the empty text) for the window itself.
struct ParentUnit {
  int unit = 0;  // row 0, the window
  constexpr ParentUnit() = default;
  constexpr ParentUnit(int groupBox) : unit(groupBox) {}
  constexpr ParentUnit(const char (&)[1]) {}
};

struct UnitDef {
  int id = 0;  // the unit's identity, which handlers name it by; row N is unit N
  Kind kind = Kind::Label;
  const char* name = "";  // the system's own name (`wb1`, `编辑框1`); empty for the window
  ParentUnit parent{};
  int left = 0, top = 0, width = 0, height = 0;
  const char* text = "";  // caption or content
  unsigned flags = kVisible;
  Settings s{};
  Binding on[kMaxBindings]{};
};

// For a table's static_assert: every row carries the identity of its place, and a
// parent is a group box of the same table.
template <size_t N>
constexpr bool RowsInOrder(const UnitDef (&rows)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (rows[i].id != static_cast<int>(i)) return false;
    int p = rows[i].parent.unit;
    if (p != 0 && (p < 0 || p >= static_cast<int>(N) || rows[p].kind != Kind::GroupBox)) return false;
  }
  return true;
}

// For a table's static_assert: no row gives another kind's settings record.
template <size_t N>
constexpr bool SettingsMatchKinds(const UnitDef (&rows)[N]) {
  for (const UnitDef& r : rows)
    if (!SettingsFit(r.kind, r.s)) return false;
  return true;
}

struct WindowDef {
  int id = 0;
  const UnitDef* units = nullptr;  // units[0] is the window itself
  int count = 0;
};

}  // namespace zanvo
