// A window's menu from the menu-item rows of its definition, and their selected events.
#include <algorithm>

#include "gbk.h"
#include "registry.h"

namespace zanvo {
namespace {

// Menu items are numbered by their row, from here on.
const UINT kFirstMenuId = 100;

}  // namespace

void BuildMenu(LoadedWindow& w) {
  bool any = std::any_of(w.units.begin(), w.units.end(), [](const Unit& u) { return u.def->kind == Kind::MenuItem; });
  if (!any) return;
  w.menu.reset(CreateMenu());
  HMENU menus[4] = {w.menu.get()};
  const int n = static_cast<int>(w.units.size());
  for (int i = 0; i < n; ++i) {
    Unit& u = w.units[i];
    if (u.def->kind != Kind::MenuItem) continue;
    int level = std::clamp(RecordOf<MenuItemSettings>(u.def->s).level, 0, 2);
    HMENU into = menus[level];
    if (!into || (u.def->flags & kHidden)) continue;
    // An item followed by items of a deeper level opens them.
    bool opensMore = i + 1 < n && w.units[i + 1].def->kind == Kind::MenuItem &&
                     RecordOf<MenuItemSettings>(w.units[i + 1].def->s).level > level;
    u.menuId = MenuItemCommand(i);
    std::wstring caption = ToWide(u.def->text);
    UINT flags = MF_STRING;
    if (u.def->flags & kDisabled) flags |= MF_GRAYED;
    if (u.def->flags & kChecked) flags |= MF_CHECKED;
    if (Text(u.def->text) == Text("-")) {
      AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
    } else if (opensMore) {
      HMENU sub = CreatePopupMenu();
      AppendMenuW(into, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), caption.c_str());
      menus[level + 1] = sub;
    } else {
      AppendMenuW(into, flags, u.menuId, caption.c_str());
    }
  }
}

UINT MenuItemCommand(int unit) { return kFirstMenuId + unit; }

void FireMenu(LoadedWindow& w, UINT id) {
  size_t i = id - kFirstMenuId;
  if (id >= kFirstMenuId && i < w.units.size() && w.units[i].def->kind == Kind::MenuItem)
    FireEvent(w.units[i], EventId::Selected);
}

}  // namespace zanvo
