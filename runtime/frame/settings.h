// The definition settings of each kind: one record per kind, named fields, named codes.
// A table row gives the record of its kind, or nothing for the kind's defaults; a
// static_assert in each table checks that no row gives another kind's record.
#pragma once
#include <cstddef>
#include <variant>

#include "property.h"

namespace zanvo {

// clang-format off
enum class Kind {
  Window, MenuItem, Button, Label, EditBox, CheckBox, ComboBox, GroupBox, PictureBox,
  TransparentLabel, ColourPicker, Timer, StatusBar, ProgressBar, DropTarget, CommonDialog,
  Count
};
// clang-format on

// Font of a definition: height in pixels (negative: character height) as the platform's
// logical font takes it, so that tables can state "12 pixels" as they are specified.
struct FontSpec {
  const char* face = "";  // empty: the system's default face
  int height = 0;
  int weight = 0;
  bool italic = false;
  bool underline = false;
};

// Colours and font, which most kinds take.
struct Look {
  Colour textColour = kBlack;
  Colour background = kDefaultColour;
  const FontSpec* font = nullptr;  // none: the default GUI font
};

// A window's frame.
enum class Border { None, Sizable, Fixed, ToolSizable, ToolFixed, SizableEdged, FixedEdged };
// Where a window first shows.
enum class Place { AsDefined, Centred, Minimised, Maximised };
// A control's edge (edit box, picture box, progress bar).
enum class Edge { None, Sunken, Raised, ThinSunken, SunkenRaised, SingleLine };
enum class InputMode { Normal, ReadOnly, Password };
enum class ComboStyle { Simple, DropDown, DropDownList };

struct WindowSettings {
  Look look{};
  Border border = Border::Fixed;
  bool controlBox = true;
  bool minimiseBox = true;
  bool maximiseBox = false;
  Place position = Place::Centred;
  bool movable = true;
  bool enterMovesFocus = false;
  bool escCloses = true;
  bool showInTaskbar = true;
};

struct MenuItemSettings {
  int level = 0;  // 0 the menu bar, 1 its menus' items, 2 a submenu's items
};

struct ButtonSettings {
  Look look{};
  bool defaultButton = false;
};

// Label and TransparentLabel; alignment and effect are the codes their properties take.
struct LabelSettings {
  Look look{};
  int hAlign = 0;  // 0 left, 1 centre, 2 right
  int vAlign = 1;  // 0 top, 1 centre, 2 bottom
  bool wordWrap = false;
  int effect = 0;
};

struct EditBoxSettings {
  Look look{};
  Edge edge = Edge::Sunken;
  int hAlign = 0;
  int maxLength = 0;  // in GBK bytes; 0: no limit
  bool multiLine = false;
  InputMode inputMode = InputMode::Normal;
  bool vScroll = false;
};

struct CheckBoxSettings {
  Look look{};
  bool checked = false;
};

struct ComboBoxSettings {
  Look look{};
  ComboStyle style = ComboStyle::DropDown;
  const char* items = "";  // separated by '\n'
  int selection = -1;
  int itemHeightAdd = 0;
};

struct PictureBoxSettings {
  Look look{};
  Edge edge = Edge::None;
  int displayMode = 0;
  bool animate = true;
  const unsigned char* picture = nullptr;
  unsigned pictureSize = 0;
};

struct TimerSettings {
  int period = 0;
};

struct ProgressBarSettings {
  Edge edge = Edge::None;
  int minimum = 0;
  int maximum = 100;
  int position = 0;
};

// The open-file dialog.
struct CommonDialogSettings {
  const char* title = "";
  const char* filter = "";
  int filterIndex = 0;
  bool fileMustExist = false;
  bool folderMustExist = false;
  bool askOverwrite = false;
  bool offerCreate = false;
  bool keepCurrentFolder = false;
  const char* initialFolder = "";
  const char* defaultExtension = "";
};

struct DropTargetSettings {
  bool acceptText = false;
  bool acceptHtml = false;
  bool acceptUrl = false;
  bool acceptFiles = false;
};

// No record given: the kind's defaults.
struct Defaults {};

// Kinds that take only colours and a font (group box, colour picker, status bar) give a Look.
using Settings = std::variant<Defaults, Look, WindowSettings, MenuItemSettings, ButtonSettings, LabelSettings,
                              EditBoxSettings, CheckBoxSettings, ComboBoxSettings, PictureBoxSettings, TimerSettings,
                              ProgressBarSettings, CommonDialogSettings, DropTargetSettings>;

template <class R, size_t I = 0>
constexpr size_t SettingsIndex() {
  static_assert(I < std::variant_size_v<Settings>, "not a settings record");
  if constexpr (std::is_same_v<std::variant_alternative_t<I, Settings>, R>)
    return I;
  else
    return SettingsIndex<R, I + 1>();
}

// Which record each kind takes.
constexpr size_t SettingsIndexOf(Kind k) {
  switch (k) {
    case Kind::Window: return SettingsIndex<WindowSettings>();
    case Kind::MenuItem: return SettingsIndex<MenuItemSettings>();
    case Kind::Button: return SettingsIndex<ButtonSettings>();
    case Kind::Label:
    case Kind::TransparentLabel: return SettingsIndex<LabelSettings>();
    case Kind::EditBox: return SettingsIndex<EditBoxSettings>();
    case Kind::CheckBox: return SettingsIndex<CheckBoxSettings>();
    case Kind::ComboBox: return SettingsIndex<ComboBoxSettings>();
    case Kind::PictureBox: return SettingsIndex<PictureBoxSettings>();
    case Kind::Timer: return SettingsIndex<TimerSettings>();
    case Kind::ProgressBar: return SettingsIndex<ProgressBarSettings>();
    case Kind::DropTarget: return SettingsIndex<DropTargetSettings>();
    case Kind::CommonDialog: return SettingsIndex<CommonDialogSettings>();
    case Kind::GroupBox:
    case Kind::ColourPicker:
    case Kind::StatusBar:
    case Kind::Count: break;
  }
  return SettingsIndex<Look>();
}

constexpr bool SettingsFit(Kind k, const Settings& s) { return s.index() == 0 || s.index() == SettingsIndexOf(k); }

// The record of a unit's kind; its defaults when the row gave none.
template <class R>
const R& RecordOf(const Settings& s) {
  static const R defaults{};
  const R* r = std::get_if<R>(&s);
  return r ? *r : defaults;
}

// The colours and font of any unit.
inline const Look& LookOf(const Settings& s) {
  static const Look defaults{};
  return std::visit(
      [](const auto& r) -> const Look& {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Look>)
          return r;
        else if constexpr (requires { r.look; })
          return r.look;
        else
          return defaults;
      },
      s);
}

}  // namespace zanvo
