// The definition settings of each kind: one record per kind, named fields, named codes.
// The window's and the menu item's are here; each control kind's is beside it in
// runtime/controls, and the kinds come from its list (kind_list.h). A table row gives
// the record of its kind, or nothing for the kind's defaults; a static_assert in each
// table checks that no row gives another kind's record.
#pragma once
#include <cstddef>
#include <type_traits>
#include <variant>

#include "kind_list.h"
#include "look.h"

namespace zanvo {

#define ZANVO_KIND_ENUMERATOR(kind) kind,
enum class Kind { Window, MenuItem, ZANVO_CONTROL_KINDS(ZANVO_KIND_ENUMERATOR) Count };
#undef ZANVO_KIND_ENUMERATOR

// A window's frame.
enum class Border { None, Sizable, Fixed, ToolSizable, ToolFixed, SizableEdged, FixedEdged };
// Where a window first shows.
enum class Place { AsDefined, Centred, Minimised, Maximised };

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

// No record given: the kind's defaults.
struct Defaults {};

namespace settings_detail {
// The variant of the records, each once (kinds may share a record).
template <class V, class... Rs>
struct Unique {
  using type = V;
};
template <class... Vs, class R, class... Rs>
struct Unique<std::variant<Vs...>, R, Rs...> {
  using type =
      typename Unique<std::conditional_t<(std::is_same_v<R, Vs> || ...), std::variant<Vs...>, std::variant<Vs..., R>>,
                      Rs...>::type;
};
}  // namespace settings_detail

#define ZANVO_KIND_RECORD(kind) , kind##Settings
using Settings =
    settings_detail::Unique<std::variant<Defaults, Look, WindowSettings, MenuItemSettings> ZANVO_CONTROL_KINDS(
        ZANVO_KIND_RECORD)>::type;
#undef ZANVO_KIND_RECORD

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
#define ZANVO_KIND_CASE(kind) \
  case Kind::kind: return SettingsIndex<kind##Settings>();
      ZANVO_CONTROL_KINDS(ZANVO_KIND_CASE)
#undef ZANVO_KIND_CASE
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
